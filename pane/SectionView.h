#pragma once

#include "PaneGeometry.h"

#include "chrome/CopyFlash.h"

#include "rendered/RenderedSection.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <limits>


namespace tessaly {

class CategoryGroupView;
class ItemViewContext;
class LinkifiedTextView;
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
//
// On its own the view makes every group's view and stacks them. In the
// rendered pane it is virtualised like its groups: the pane makes the views
// of the groups near the viewport and says where each goes.
class SectionView : public QWidget {
    Q_OBJECT
public:
    // How far a group's copy flash reaches past the group's sides.
    static constexpr int groupFlashOutset = 8;

    SectionView(ItemViewContext &context, QWidget *parent = nullptr);
    ~SectionView() override;

    // With the rows the pane made of the section, a virtualised view finds
    // the groups of its views through their identities there instead of
    // working out every group's.
    void setSection(const RenderedSection &section, bool isCollapsed, const PaneGeometry::Section *rows = nullptr);
    const RenderedSection &section() const { return m_section; }
    bool isCollapsed() const { return m_collapsed; }

    CategoryGroupView *groupView(const QString &groupId) const;
    QList<CategoryGroupView *> groupViews() const;
    // Null without a heading.
    QWidget *headingRow() const;
    LinkifiedTextView *headingView() const { return m_headingView; }
    SectionChevron *chevron() const { return m_chevron; }
    bool isCopied() const { return m_copied; }
    bool isHeadingHovered() const { return m_hovered; }

    // Copies the section now and starts the flash.
    void copySection();

    // Virtualised: group views are made only through realise().
    void setVirtualised(bool virtualised);
    // The heading row with its padding and divider at a width; 0 without
    // heading.
    int headerHeight(int width) const;
    // The view of the group at `index`, made now if it has none (from the
    // group's rows when given).
    CategoryGroupView *realise(int index, const PaneGeometry::Group *rows = nullptr);
    // Deletes the views of the groups, and of the chunks in the groups
    // kept, whose boxes do not meet [from, to) (section coordinates).
    void release(const PaneGeometry::Section &rows, int from, int to);
    // Puts the heading row and the group views at their boxes, and each
    // group's chunk views at theirs; only the views whose boxes meet
    // [from, to] (section coordinates), where the pane keeps views.
    void place(const PaneGeometry::Section &rows, int from = std::numeric_limits<int>::min() / 2,
               int to = std::numeric_limits<int>::max() / 2);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void toggleCollapseRequested(const QString &heading);
    void copied(const QString &text);
    // The heading row or a view inside asked for another size.
    void contentGeometryChanged();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Between the section above and the heading's first line.
    static constexpr int headingSpaceAbove = 12;

    void updateGroups(const PaneGeometry::Section *rows);
    CategoryGroupView *makeGroupView();
    // The rows of the section as its own views measure them at a width.
    PaneGeometry::Section measuredRows(int width) const;
    void layOutAll();
    void applyStyle();
    void showHeading();
    void setCopied(bool copied);
    void setHovered(bool hovered);

    ItemViewContext &m_context;
    RenderedSection m_section;
    bool m_collapsed = false;
    bool m_hasSection = false;
    QWidget *m_header;
    QWidget *m_headingRow;
    LinkifiedTextView *m_headingView;
    SectionChevron *m_chevron;
    QWidget *m_divider;
    bool m_virtualised = false;
    QHash<QString, CategoryGroupView *> m_groups;
    // Guarded: a pending reset may still run while the children go.
    QPointer<CopyFlash> m_flash;
    bool m_copied = false;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace tessaly
