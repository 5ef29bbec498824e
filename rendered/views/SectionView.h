#pragma once

#include "chrome/CopyFlash.h"

#include "rendered/RenderedSection.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;

namespace tessaly {

class CategoryGroupView;
class ItemViewContext;
class KeyedViewList;
class SectionChevron;

// One section of the rendered pane: when it has a heading, a heading row
// (the heading, a collapse chevron) over a thin divider; below, unless it is
// collapsed, one group view per category group, 16 apart, each kept by the
// group's id across updates.
//
// A click on the heading row copies the whole section in the user's copy
// format and washes the section in the copy-flash colour for a moment (each
// click its own reset); a click on the chevron asks for the section to be
// collapsed or opened instead. The heading row reads "Section: " and the
// heading, as a heading, valued "Collapsed" or "Expanded".
class SectionView : public QWidget {
    Q_OBJECT
public:
    SectionView(ItemViewContext &context, QWidget *parent = nullptr);
    ~SectionView() override;

    void setSection(const RenderedSection &section, bool isCollapsed);
    const RenderedSection &section() const { return m_section; }
    bool isCollapsed() const { return m_collapsed; }

    CategoryGroupView *groupView(const QString &groupId) const;
    QList<CategoryGroupView *> groupViews() const;
    // Null without a heading.
    QWidget *headingRow() const;
    QLabel *headingLabel() const { return m_headingLabel; }
    SectionChevron *chevron() const { return m_chevron; }
    bool isCopied() const { return m_copied; }
    bool isHeadingHovered() const { return m_hovered; }

    // Copies the section now and starts the flash.
    void copySection();

Q_SIGNALS:
    void toggleCollapseRequested(const QString &heading);
    void copied(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyStyle();
    void setCopied(bool copied);
    void setHovered(bool hovered);

    ItemViewContext &m_context;
    RenderedSection m_section;
    bool m_collapsed = false;
    bool m_hasSection = false;
    QWidget *m_header;
    QWidget *m_headingRow;
    QLabel *m_headingLabel;
    SectionChevron *m_chevron;
    QWidget *m_divider;
    QWidget *m_groups;
    std::unique_ptr<KeyedViewList> m_groupList;
    // Guarded: a pending reset may still run while the children go.
    QPointer<CopyFlash> m_flash;
    bool m_copied = false;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace tessaly
