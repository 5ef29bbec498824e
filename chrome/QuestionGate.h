#pragma once

#include <QString>

namespace tessaly {

// The one question at a time the program asks the user to allow something
// (a link's, another program's answer, the clipboard): while one is up,
// another is refused at once, never shown over it, so that no click meant
// for the first answers a second. Questions run the event loop while they
// wait, and other programs' requests arrive meanwhile.
//
// Main thread only.
class QuestionGate {
public:
    QuestionGate() = delete;

    // Takes the gate for a question about to show; false, logged "Refused a
    // question while another is up: <what>", when a question holds it.
    [[nodiscard]] static bool take(const QString &what);
    // Frees it once the question is answered.
    static void release();
    static bool isTaken();
};

} // namespace tessaly
