// The application object and the one-time initialiser of every module the program uses.
//
// Vyk3dApp::initLibrary brings up the libraries in a fixed order and registers the application's
// pictures; later calls return the stored result at once. VApplication is the VqtApp of this
// program: its name, organisation domain, version and build stamp. Both belong to the GUI thread.
#pragma once

#include "libvqt/vqt/app.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Vyk3dApp {

// 1 when every module came up, 0 when one failed; start-up goes on either way.
int initLibrary();

// The command line as the program reads it before the toolkit starts, so that asking for the
// usage or the version needs no display. "-h"/"--help" and "-v"/"--version" ask for those; the
// toolkit's own options ("-platform xcb", "--style=fusion", ...) are left to the toolkit, with
// their values; any other option that starts with "--" is an error; everything else is a file
// name. A lone "--" ends the options: it and everything after it are taken out of argv, so that
// the toolkit never reads a file named "-reverse" or "-style" as its option, and what followed it
// is kept as file names in files. The first request met decides.
enum class CommandLineRequest { Run, Usage, Version, BadOption };

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::Run;
    std::string badOption; // the offending argument of BadOption
    std::vector<std::string> files; // the arguments after a lone "--", in their order
};

CommandLine readCommandLine(int& argc, char** argv);

// "Vyk3D 2.6 (build 20051010135714)", without a line feed.
std::string versionText();
// What the program does and how it is called, lines ended by line feeds; program is the name it
// was started by.
std::string usageText(const char* program);

// Answers the request of a command line that readCommandLine read: the usage or the version on
// out (status 0), or a bad option on err with the usage (status 2); program is the name the
// program was started by. -1 when the program should start.
int answerCommandLine(const CommandLine& line, const char* program, std::FILE* out, std::FILE* err);

// Hands the file names that followed "--" to the application, after those the toolkit left in
// argv; call it before the application has a main widget. Empty names are skipped, as in argv.
void addStartFiles(VqtApp* app, const CommandLine& line);

} // namespace Vyk3dApp

// No meta-object of its own: its class name and signals are VqtApp's.
class VApplication : public VqtApp
{
public:
    VApplication(int& argc, char** argv);
    ~VApplication() override;

    // Asks the main window for the start-choice dialog once the event loop runs; nothing while
    // another user holds the busy flag or the window is locked up.
    void showStartChoice();
};
