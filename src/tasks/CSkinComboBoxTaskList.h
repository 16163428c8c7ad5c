#pragma once

#include "controls/CSkinComboBox.h"

namespace tasks {

// The batch grid's in-place list: a skinned drop-down list laid over the edited cell, hidden while
// no cell is edited. GUI thread only.
class CSkinComboBoxTaskList : public controls::CSkinComboBox
{
public:
    explicit CSkinComboBoxTaskList(QWidget *parent = nullptr);
};

} // namespace tasks
