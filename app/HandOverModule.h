#pragma once

// The one entry of the hand-over module (tessaly-handover), which the
// tessaly launcher loads with dlopen once a program answers on the launch
// socket. Plain C, so that the launcher needs no Qt to call it.

extern "C" {

enum TessalyHandOverResult {
    // The running program took the launch: the launcher exits 0.
    tessalyHandedOver = 0,
    // It could not be handed over; the reason is on standard error: exit 1.
    tessalyHandOverFailed = 1,
    // Not a line to hand over as it is (another command, or options of Qt's
    // own): the launcher starts the program, which deals with it.
    tessalyNotAHandOver = 2,
};

// socket: connected to the launch socket at socketPath and checked to be
// served by this user; the module closes it. argc and argv: the launcher's
// command line, untouched.
using TessalyHandOverFunction = int (*)(int socket, const char *socketPath, int argc, char **argv);
}

// Its name in the module, a TessalyHandOverFunction.
#define TESSALY_HAND_OVER_SYMBOL "tessaly_hand_over"
