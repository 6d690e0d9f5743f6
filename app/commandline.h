// app/commandline.h - what the command line asks of the tool.
//
// Operations:
//   ReadCommandLine(argc, argv)  the request: start (on FILE, or asking for one), show the
//                                usage or the version, or refuse the line with a complaint
//   UsageText(), VersionText()   what --help and --version print
//
// Options are read as command-line tools read them: anywhere before "--", the first that
// asks to stop (help, version, an unknown one) decides; "--" ends the options, so a file
// whose name starts with "-" can be named after it. One FILE at most.
#pragma once
#include <string>

enum CommandAction { StartTool, ShowUsage, ShowVersion, RefuseLine };

struct CommandLine {
  CommandAction action = StartTool;
  std::string file;       // StartTool: the FILE as given, empty when none (or empty)
  std::string complaint;  // RefuseLine: one line, without its line end
};

CommandLine ReadCommandLine(int argc, const char* const* argv);
std::string UsageText();
std::string VersionText();
