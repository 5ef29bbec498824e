/*
 * Builds the page for one media file: the picture or video on top, then labelled values, the
 * reference text and the notes that refer to the file. The constructor makes the widgets and keeps
 * them in lists by role; setTheme walks those lists to colour them, so it runs last. m_labels and
 * m_values are parallel, one index per row, and both the dimensions update and detailRows rely on
 * that. The dimensions are the one value filled in later, when a decode ends.
 */
#include "MediaPreviewView.h"

#include "MediaPreviewImage.h"
#include "MediaVideoPlayer.h"

#include "chrome/DrawnTextField.h"
#include "chrome/DrawnTextLabel.h"
#include "chrome/ScrollViewConfigurator.h"
#include "documents/PreviewStyle.h"
#include "media/MediaFormatting.h"
#include "media/MediaOrderings.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSet>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly {

namespace {

constexpr int labelWidth = 80;

// A label's colour, or a selectable value's.
void setShownColor(QWidget *label, const QColor &color)
{
    // Both roles are set because a QLabel draws with WindowText and Qt's text edits with Text; the
    // rest of the palette stays as it was.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    label->setPalette(p);
}

// A value to select and copy (a file's name from the folder): drawn as a
// title is, over the view's background.
DrawnTextField *selectable(const QString &text, QWidget *parent)
{
    auto *value = new DrawnTextField(parent);
    value->setReadOnly(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    value->setWordWrap(true);
    value->setAutoFillBackground(false);
    // The viewport is a widget of its own with its own fill, so turning off the field's alone
    // would not be enough.
    value->viewport()->setAutoFillBackground(false);
    value->setText(text);
    return value;
}

} // namespace

QList<ReferencingNote> MediaPreviewView::distinctNotes(const QList<ReferencingNote> &notes)
{
    QList<ReferencingNote> distinct;
    QSet<qint64> seen;
    for (const ReferencingNote &note : notes) {
        // The first entry of a note wins: (7, "B"), (7, "C"), (3, "A") leaves "B" and "A", which
        // the sort below turns into "A", "B".
        if (!seen.contains(note.noteId)) {
            seen.insert(note.noteId);
            distinct.append(note);
        }
    }
    // Stable, so different notes with equal titles stay in the order they came in.
    std::stable_sort(distinct.begin(), distinct.end(), [](const ReferencingNote &a, const ReferencingNote &b) {
        return noteTitleBefore(a.noteTitle, b.noteTitle);
    });
    return distinct;
}

QString MediaPreviewView::statusText(const MediaFileItem &item)
{
    // Counts notes, not references: a note that names the file twice counts once, and the number
    // matches the lines under "Referenced By".
    const qsizetype count = distinctNotes(item.referencingNotes).size();
    if (count == 0)
        return QStringLiteral("Orphaned");
    return QStringLiteral("Referenced by %1 note(s)").arg(count);
}

MediaPreviewView::MediaPreviewView(const MediaFileItem &item, const Theme &theme, QWidget *parent)
    : QScrollArea(parent), m_item(item)
{
    setObjectName(QStringLiteral("mediaPreview"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent; setWidget hands it to the scroll area at the end.
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(36, 36, 36, 32);
    column->setSpacing(28);

    // Just one of m_video and m_image is set; the other stays null, and later code tests for it.
    if (item.isVideo) {
        m_video = new MediaVideoPlayer(item.url(), content);
        column->addWidget(m_video);
    } else {
        m_image = new MediaPreviewImage(item.path, content);
        column->addWidget(m_image);
    }

    const auto heading = [&](const QString &text) {
        auto *label = new QLabel(text, content);
        label->setFont(TextStyles::font(TextStyles::TextStyle::headline, QFont::DemiBold));
        m_headings.append(label);
        return label;
    };

    auto *details = new QVBoxLayout;
    details->setSpacing(8);
    details->addWidget(heading(tr("Details")));
    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(8);
    rows->setVerticalSpacing(8);
    QList<QPair<QString, QString>> values{{tr("Filename"), item.filename},
                                          {tr("Size"), formatByteCount(item.fileSize)}};
    // A picture's dimensions show once it has decoded (on the thread pool).
    const qsizetype dimensionsRow = m_image ? values.size() : -1;
    // This append has to follow directly on the index taken above: with the file name and size in
    // the list, the index is 2 and so is this row. A row put in between would send the dimensions
    // to the wrong value.
    if (m_image)
        values.append({tr("Dimensions"), QString()});
    values.append({tr("Created"), formatMediaDate(item.createdDate)});
    values.append({tr("Modified"), formatMediaDate(item.modifiedDate)});
    values.append({tr("Status"), statusText(item)});
    for (const auto &[label, value] : std::as_const(values)) {
        auto *name = new QLabel(label, content);
        name->setFixedWidth(labelWidth);
        name->setAlignment(Qt::AlignRight | Qt::AlignTop);
        auto *shown = selectable(value, content);
        for (QWidget *part : std::initializer_list<QWidget *>{name, shown})
            part->setFont(TextStyles::font(TextStyles::TextStyle::caption));
        // The name's line level with the value's, below its marks' room.
        name->setContentsMargins(0, int(shown->document()->documentMargin()), 0, 0);
        const int row = rows->rowCount();
        rows->addWidget(name, row, 0, Qt::AlignTop);
        rows->addWidget(shown, row, 1, Qt::AlignTop);
        m_labels.append(name);
        m_values.append(shown);
    }
    rows->setColumnStretch(1, 1);
    if (m_image) {
        const auto showDimensions = [this, dimensionsRow] {
            const bool loaded = m_image->loaded();
            // Without a picture the size is invalid and the text would read -1 × -1, which is why
            // the row is hidden until one has loaded.
            m_values[dimensionsRow]->setText(QStringLiteral("%1 \u00d7 %2")
                                                 .arg(m_image->pixelSize().width())
                                                 .arg(m_image->pixelSize().height()));
            m_labels[dimensionsRow]->setVisible(loaded);
            m_values[dimensionsRow]->setVisible(loaded);
        };
        // Called once now so that the row starts hidden while the first decode runs.
        showDimensions();
        // A wider preview may decode again, so this can run more than once. If that later decode
        // fails, the first picture stays and so does the row.
        connect(m_image, &MediaPreviewImage::decoded, this, showDimensions);
    }
    details->addLayout(rows);
    details->addSpacing(4);
    m_reference = selectable(QStringLiteral("media/") + item.filename, content);
    m_reference->setFont(TextStyles::font(TextStyles::TextStyle::caption));
    details->addWidget(m_reference);
    column->addLayout(details);

    const QList<ReferencingNote> notes = distinctNotes(item.referencingNotes);
    if (!notes.isEmpty()) {
        auto *section = new QVBoxLayout;
        section->setSpacing(8);
        section->addWidget(heading(tr("Referenced By")));
        for (const ReferencingNote &note : notes) {
            auto *line = new QHBoxLayout;
            line->setSpacing(8);
            auto *symbol = new QLabel(content);
            m_symbols.append(symbol);
            // Drawn as the editor draws the title, cut with an ellipsis.
            auto *title = new DrawnTextLabel(note.noteTitle, content);
            title->setFont(TextStyles::font(TextStyles::TextStyle::callout));
            m_titles.append(title);
            line->addWidget(symbol);
            line->addWidget(title, 1);
            section->addLayout(line);
        }
        column->addLayout(section);
    }
    // Takes the spare height when the viewport is taller than the page, so the sections stay
    // together at the top.
    column->addStretch();
    setWidget(content);
    // Comes after setWidget because setTheme uses widget(), which is null before it.
    setTheme(theme);
}

void MediaPreviewView::setTheme(const Theme &theme)
{
    m_background = theme.color(ThemeRoles::renderedBackground);
    const QColor text = theme.color(ThemeRoles::renderedText);
    const QColor tertiary = theme.color(ThemeRoles::tertiary);
    for (QLabel *label : std::as_const(m_headings))
        setShownColor(label, text);
    for (DrawnTextField *label : std::as_const(m_values))
        setShownColor(label, text);
    for (QLabel *label : std::as_const(m_titles))
        setShownColor(label, text);
    for (QLabel *label : std::as_const(m_labels))
        setShownColor(label, tertiary);
    setShownColor(m_reference, tertiary);
    const QImage symbol = PreviewStyle::symbol(QStringLiteral("doc.text"), tertiary,
                                               TextStyles::size(TextStyles::TextStyle::caption));
    for (QLabel *label : std::as_const(m_symbols))
        label->setPixmap(QPixmap::fromImage(symbol));
    if (m_image)
        m_image->setColors(theme.color(ThemeRoles::secondary), tertiary);
    if (m_video)
        m_video->setSymbolColor(text);
    ScrollViewConfigurator::install(this, theme.color(ThemeRoles::scrollbarKnob));
    viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns the fill on, so it is turned off here, after that call;
    // otherwise the content would cover the colour paintEvent draws.
    widget()->setAutoFillBackground(false);
    viewport()->update();
}

QList<QPair<QString, QString>> MediaPreviewView::detailRows() const
{
    QList<QPair<QString, QString>> rows;
    for (qsizetype i = 0; i < m_labels.size(); ++i) {
        // isHidden tells whether the row itself was hidden. isVisible would also be false for each
        // row while the view is not yet on screen, and the list would come out empty.
        if (!m_labels[i]->isHidden())
            rows.append({m_labels[i]->text(), m_values[i]->text()});
    }
    return rows;
}

QStringList MediaPreviewView::referencingTitles() const
{
    QStringList titles;
    for (QLabel *label : m_titles)
        titles.append(label->text());
    return titles;
}

void MediaPreviewView::paintEvent(QPaintEvent *)
{
    // A scroll area's paint events are those of its viewport, so the painter opens on that and not
    // on the view.
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), m_background);
}

} // namespace tessaly

#include "moc_MediaPreviewView.cpp"
