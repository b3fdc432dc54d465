#!/usr/bin/env python3
"""Runs a script in a running Firefox's chrome context over Marionette and prints its result.

The test uses it to drive Firefox's own code where a user would click through its menus (the
profile menu's "New profile"), so what Firefox writes is what Firefox itself writes.

Usage: firefox_marionette.py <port> <script>   (the script's return value is printed as JSON;
a script "quit" asks Firefox to quit instead)
"""
import json
import socket
import sys
import time


def connect(port):
    for _ in range(300):
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=60)
        except OSError:
            time.sleep(0.1)
    raise SystemExit("Firefox's Marionette did not answer on port %d" % port)


def receive(stream):
    length = b""
    while True:
        byte = stream.read(1)
        if not byte:
            raise SystemExit("Marionette closed the connection")
        if byte == b":":
            break
        length += byte
    return json.loads(stream.read(int(length)))


port, script = int(sys.argv[1]), sys.argv[2]
connection = connect(port)
stream = connection.makefile("rb")
receive(stream)  # the server's greeting
next_id = 0


def call(command, parameters):
    global next_id
    next_id += 1
    data = json.dumps([0, next_id, command, parameters]).encode()
    connection.sendall(str(len(data)).encode() + b":" + data)
    _, _, error, result = receive(stream)
    if error:
        raise SystemExit("Marionette %s failed: %s" % (command, error))
    return result


call("WebDriver:NewSession", {})
if script == "quit":
    call("Marionette:Quit", {"flags": ["eForceQuit"]})
else:
    call("Marionette:SetContext", {"value": "chrome"})
    print(json.dumps(call("WebDriver:ExecuteScript", {"script": script, "args": []})["value"]))
