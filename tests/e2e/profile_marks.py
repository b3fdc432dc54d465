#!/usr/bin/env python3
"""A loopback web server that tells browser profiles apart the way a web page does.

/mark?as=<name> sets a cookie naming the profile; every other request is recorded, one line
each, as "<host> <path> <cookie>" (cookie "-" when the request carries none), so a link that
opened in the wrong profile, twice, not at all or altered shows in the record.

Usage: profile_marks.py <record file> <port file> <address>...
Listens on one free port at each loopback address given and writes the port to <port file>.
"""
import http.server
import socket
import sys
import threading
import urllib.parse

record_path, port_path, addresses = sys.argv[1], sys.argv[2], sys.argv[3:]
record = open(record_path, "a", buffering=1)
lock = threading.Lock()


class Marks(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        self.send_response(200)
        if url.path == "/mark":
            name = urllib.parse.parse_qs(url.query).get("as", [""])[0]
            # Persistent, so that the profile keeps it across the browser's restarts.
            self.send_header("Set-Cookie", "profile=%s; Max-Age=31536000; Path=/; SameSite=Lax" % name)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(b"<!doctype html><title>mark</title><p>ok</p>")
        if url.path in ("/mark", "/favicon.ico"):
            return
        cookies = [c.strip() for c in self.headers.get("Cookie", "").split(";") if c.strip()]
        profile = next((c[len("profile="):] for c in cookies if c.startswith("profile=")), "-")
        host = self.headers.get("Host", "-").split(":")[0]
        with lock:
            record.write("%s %s %s\n" % (host, self.path, profile))

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


first = Server((addresses[0], 0), Marks)
port = first.server_address[1]
servers = [first] + [Server((address, port), Marks) for address in addresses[1:]]
for server in servers[1:]:
    threading.Thread(target=server.serve_forever, daemon=True).start()
with open(port_path + ".tmp", "w") as out:
    out.write("%d\n" % port)
import os
os.rename(port_path + ".tmp", port_path)
first.serve_forever()
