// The tessaly launcher: what users and the desktop start. When a program of
// this user already runs, the launch is handed to it and this process ends;
// otherwise it becomes the program (tessaly-app beside it) by execv, in the
// same process with the same command line and environment.
//
// Finding out costs next to nothing: the launcher links no Qt, only the
// launch socket's client, and connects without waiting. Only when a program
// answers does it load the hand-over module (QtCore and the launch message),
// never the program's own libraries. Anything else, an option it does not
// know, options of Qt's own, a socket it cannot use, goes to the program
// unread: the program makes its own attempt to hand over, and of two launches
// at the same moment it makes exactly one the running program.

#include "app/HandOverModule.h"
#include "platform/LaunchSocket.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

using tessaly::LaunchSocket;

namespace {

// The folder of this executable, links resolved, so that the program and
// the module are found beside it however it was started.
std::string ownFolder()
{
    char path[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path);
    if (size <= 0 || size_t(size) >= sizeof path)
        return {};
    const std::string file(path, size_t(size));
    return file.substr(0, file.rfind('/'));
}

// The module's answer for a launch to a program that answered, or
// tessalyNotAHandOver when the module cannot be used.
int handOver(LaunchSocket &socket, const std::string &folder, int argc, char **argv)
{
    const std::string modulePath = folder + "/" TESSALY_HANDOVER_MODULE;
    void *module = ::dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto function =
        module ? reinterpret_cast<TessalyHandOverFunction>(::dlsym(module, TESSALY_HAND_OVER_SYMBOL)) : nullptr;
    if (!function) {
        std::fprintf(stderr, "tessaly: %s; the program hands the launch over instead\n", ::dlerror());
        return tessalyNotAHandOver;
    }
    const std::string socketPath = socket.path();
    return function(socket.release(), socketPath.c_str(), argc, argv);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string folder = ownFolder();
    {
        LaunchSocket socket(LaunchSocket::defaultPath());
        if (socket.connect(0, ::geteuid()) == LaunchSocket::Status::done) {
            if (const int result = handOver(socket, folder, argc, argv); result != tessalyNotAHandOver)
                return result;
        }
    }
    const std::string program = folder + "/" TESSALY_PROGRAM_NAME;
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "tessaly: could not start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}
