// zelvano3.com, beside the windowed zelvano3.exe: the terminal commands for a console. cmd runs a
// .com before an .exe of the same name and waits for it, so the exit status, the lines and the
// question stay in the user's console. Without a command it opens the window.
#include <iostream>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "terminal/Terminal.h"

int main(int argc, char* argv[]) {
  using namespace zelvano;
  platform::OpenNullOnClosedStandardStreams();
  const std::string folder = platform::ExePath();
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  if (!arguments.empty()) return terminal::Main(arguments, folder);
  std::string error;
  if (platform::OpenWithDesktop(folder + "zelvano3.exe", error)) return 0;
  std::cerr << "zelvano3: a janela não abriu: " << error << "\n";
  return 1;
}
