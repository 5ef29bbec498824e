#pragma once

#include <QHashFunctions>
#include <QtGlobal>

namespace tessaly {

// Which build made a part of the rendered pane's content (a section, a
// category group, a chunk): a number drawn anew for every part made, kept by
// its copies and carried over to the part a later build makes equal to it.
// What is made from the parts (the pane's rows, its views) tells an
// unchanged part by it in constant time, whatever list holds its data.
//
// Equal identities mean equal values: whoever changes a part once built
// renews its identity, and that of every part holding it. Not the other way
// round: parts built apart are told equal by value.
class BuildIdentity {
public:
    BuildIdentity()
        : m_value(draw())
    {
    }

    // A number no part holds yet.
    void renew() { m_value = draw(); }

    bool operator==(const BuildIdentity &other) const = default;
    friend size_t qHash(BuildIdentity identity, size_t seed = 0) { return ::qHash(identity.m_value, seed); }

private:
    static quint64 draw();

    quint64 m_value;
};

} // namespace tessaly
