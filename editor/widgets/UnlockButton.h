#pragma once

#include "chrome/TintedCard.h"

namespace tessaly {

class UnlockButtonModel;

// The unlock-all-types button of the editor pane's toolbar: draws its
// model (our own lock icon, the rising fill while the press is held, the
// scale, fade and rocking) and hands it the press, the moves and the
// release. It never clicks: the hold is the model's to judge.
class UnlockButton : public TintedCard {
    Q_OBJECT
public:
    // The model must outlive the button.
    explicit UnlockButton(UnlockButtonModel &model, QWidget *parent = nullptr);

    UnlockButtonModel &model() const { return m_model; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    UnlockButtonModel &m_model;
};

} // namespace tessaly
