// quorel [OPTION]... [FILE]: FILE, when given, is the starting file instead of asking for it;
// quorel --help lists the options.
#include "app/startup.h"

int main(int argc, char** argv) { return RunStartUp(argc, argv); }
