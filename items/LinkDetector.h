#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QUrl>

namespace tessaly {

// Finds the links in plain text, in one pass over it: "http" and "https"
// addresses whatever their host, "tessaly:" addresses, host names ("www."
// or bare) whose last label is a top-level domain of the public suffix list,
// taken as "http://", and e-mail addresses, taken as "mailto:". Sentence
// punctuation after a link, and a closing bracket it does not open, stay
// outside it.
//
// No other scheme ever makes a link: "file:", "javascript:", "data:",
// "smb:" and the like stay text, so that a note written by another program
// cannot make a click open a local file or run a program.
//
// Pure, safe from any thread once made; time linear in the text.
class LinkDetector {
public:
    struct Match {
        int start = 0;  // UTF-16 units
        int length = 0; // UTF-16 units
        QUrl url;       // absolute

        bool operator==(const Match &other) const = default;
    };

    // Over the top-level domains of the public suffix list compiled into the
    // program.
    static const LinkDetector &shared();
    // Over the given top-level domains (lower case).
    explicit LinkDetector(QSet<QString> topLevelDomains);

    // In ascending order, never overlapping.
    QList<Match> find(QStringView text) const;

    // The top-level domains (rules of one label) of a public suffix list,
    // lower case, with the ASCII form of each internationalised one.
    static QSet<QString> topLevelDomains(QStringView publicSuffixList);

private:
    bool isTopLevelDomain(QStringView label) const;

    QSet<QString> m_topLevelDomains;
};

} // namespace tessaly
