#pragma once

// The colour emoji font the desktops have (fonts-noto-color-emoji), brought
// by a test that draws emoji whatever fonts the machine offers it, and
// taken away again at the test's end.

#include <QFontDatabase>
#include <QString>

namespace tessaly::test {

class ColourEmojiFont {
public:
    static inline const QString family = QStringLiteral("Noto Color Emoji");

    ColourEmojiFont()
        : m_id(QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf")))
    {
    }
    ~ColourEmojiFont()
    {
        if (m_id >= 0)
            QFontDatabase::removeApplicationFont(m_id);
    }
    ColourEmojiFont(const ColourEmojiFont &) = delete;
    ColourEmojiFont &operator=(const ColourEmojiFont &) = delete;
    bool loaded() const { return m_id >= 0; }

private:
    int m_id;
};

} // namespace tessaly::test
