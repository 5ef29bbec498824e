#include "WrappedTextLabel.h"

namespace tessaly {

WrappedTextLabel::WrappedTextLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Take the full width offered: the height follows from it.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool WrappedTextLabel::hasHeightForWidth() const
{
    return wordWrap();
}

} // namespace tessaly

#include "moc_WrappedTextLabel.cpp"
