#pragma once

#include <QComboBox>

namespace controls {

// A plain combo box that only chooses its own font (the join manager's list embeds one). GUI thread.
class CSkinComboBox : public QComboBox
{
public:
    explicit CSkinComboBox(QWidget *parent = nullptr);
};

} // namespace controls
