// app/commandline.cpp - the command line: usage, version, options and the one FILE.
#include "app/commandline.h"

namespace {

// For "unknown option '-x'" the complaint becomes "quorel: unknown option '-x' (try 'quorel
// --help')".
CommandLine Refuse(const std::string& complaint) {
  CommandLine line;
  line.action = RefuseLine;
  line.complaint = "quorel: " + complaint + " (try 'quorel --help')";
  return line;
}

CommandLine Asking(CommandAction action) {
  CommandLine line;
  line.action = action;
  return line;
}

// A lone "-" names a file, as nothing here reads standard input.
bool IsOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

}  // namespace

// Arguments are read from index 1 on, and the first help, version or unknown option returns at
// once, so nothing after it is checked: "a.jpg --help b.jpg" shows the usage rather than refusing
// two files.
CommandLine ReadCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool optionsEnded = false;
  int files = 0;
  std::string extra;
  for (int i = 1; i < argc; i++) {
    // A null entry reads as an empty string, which is not an option and so counts as a FILE.
    std::string argument = argv[i] ? argv[i] : "";
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && IsOption(argument)) {
      if (argument == "--help" || argument == "-h") return Asking(ShowUsage);
      if (argument == "--version") return Asking(ShowVersion);
      return Refuse("unknown option '" + argument + "'");
    } else if (++files == 1) {
      line.file = argument;
    } else if (files == 2) {
      extra = argument;
    }
  }
  // For "a b c" files ends at 3 and the complaint names 'b'.
  if (files > 1) return Refuse("one FILE at most; '" + extra + "' is one too many");
  return line;
}

std::string UsageText() {
  return "Usage: quorel [OPTION]... [FILE]\n"
         "Turn a folder of pictures into one HTML album page.\n"
         "\n"
         "FILE is a picture (JPEG, PNG or BMP) in the album's folder, which opens the\n"
         "folder's pictures as a new album, or an album page (.html) that Quorel wrote,\n"
         "which opens that album again. Without FILE, Quorel asks for one.\n"
         "\n"
         "  -h, --help     print this help and exit\n"
         "      --version  print the version and exit\n"
         "  --             end of options: the next argument is FILE, even when it\n"
         "                 starts with '-'\n"
         "\n"
         "Exit status: 0 when the tool ends normally, 1 when it cannot open a window\n"
         "(no display), 2 when the command line is wrong.\n";
}

std::string VersionText() { return std::string("quorel ") + QUOREL_VERSION + "\n"; }
