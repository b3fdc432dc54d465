#pragma once

#include "handoff/LinkArguments.h"

namespace corvane {

// Runs `corvane --export-settings` or `--import-settings` on the user's settings file, in the
// terminal, without a display: the export reads the file and changes nothing; the import shows
// what it would change, asks (unless told not to), and writes the file with the settings folder
// locked, which a running Corvane takes in at once. Returns the exit status.
int runSettingsCommand(const handoff::SettingsCommand& command, int argc, char** argv);

} // namespace corvane
