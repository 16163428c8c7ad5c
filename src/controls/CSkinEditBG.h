#pragma once

#include "controls/CSkinEditBase.h"

#include <QImage>
#include <QWidget>

namespace controls {

// A frame painted from a three-part bitmap (left, stretched middle, right) that hosts a child.
// GUI thread only.
class CSkinEditBG : public QWidget, public platform::ui::Window
{
public:
    explicit CSkinEditBG(QWidget *parent = nullptr);
    ~CSkinEditBG() override;

    bool Create(const QRect &rect, int id);
    // False, and no parts, when the art is missing.
    virtual bool SetBackgroundBitmap(int id, int left, int middle, int right, int top, int bottom);
    int GetBackgroundId() const { return m_backgroundId; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    virtual void OnCreate() {}
    virtual void OnSize() {}

    int m_leftWidth = 0;
    int m_rightWidth = 0;
    int m_top = 0;
    int m_bottom = 0;
    QImage m_left, m_middle, m_right;
    int m_backgroundId = 0;
};

// A read-only display field in a skinned frame (the information panel's coordinates and level).
// GUI thread only.
class CSkinEditDisplay : public CSkinEditBG
{
public:
    void SetEditText(const QString &text);
    bool SetEditFont(const LOGFONTW &font);
    void SetEditContextMenu(std::shared_ptr<platform::ui::Menu> menu);
    CSkinEditBase *GetEditWindow() { return m_created ? &m_edit : nullptr; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    CSkinEditDisplay(QWidget *parent, Qt::Alignment alignment);
    void OnCreate() override;
    void OnSize() override;

    CSkinEditBase m_edit;
    Qt::Alignment m_alignment;
    bool m_created = false;
};

// The coordinates field: normal (bitmap 440 cut 34|1|34, 205 x 34) or compact (627 cut 1|1|1,
// 139 x 34).
class CSkinEditCoords : public CSkinEditDisplay
{
public:
    explicit CSkinEditCoords(QWidget *parent = nullptr);
    void SetCompact(bool compact);
    bool IsCompact() const { return m_compact; }
    QSize GetSize() const { return m_compact ? QSize(139, 34) : QSize(205, 34); }

private:
    bool m_compact = false;
};

// The level field, 57 x 34.
class CSkinEditLevel : public CSkinEditDisplay
{
public:
    explicit CSkinEditLevel(QWidget *parent = nullptr);
    QSize GetSize() const { return QSize(57, 34); }
};

// An edit with its own font, text colour, background and a one-pixel border colour; Tab stays in
// it. GUI thread only.
class CSkinEditGeneral : public QLineEdit, public platform::ui::Window
{
public:
    explicit CSkinEditGeneral(QWidget *parent = nullptr);
    ~CSkinEditGeneral() override;

    void SetLogFont(LOGFONTW font);
    void SetTextColor(COLORREF color);
    void SetBkColor(COLORREF color);
    void SetBorderColor(COLORREF color);
    virtual void SetText(const QString &text);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<COLORREF> m_border;
};

} // namespace controls
