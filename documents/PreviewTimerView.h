#pragma once

#include "documents/PreviewRow.h"

#include <QWidget>

namespace tessaly {

// A timer row: the timer symbol and the line as typed, in pink; nothing runs.
class PreviewTimerView : public QWidget {
    Q_OBJECT
public:
    explicit PreviewTimerView(const PreviewRow &row, QWidget *parent = nullptr);
};

} // namespace tessaly
