#pragma once

#include "controls/CSkinASPopupList.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinEditBG.h"
#include "controls/CSkinEditBaseDuration.h"

#include <vector>

namespace controls {

// Units of the split-by-size field: GB, MB, KB, bytes.
enum SizeUnit { kUnitGB = 0, kUnitMB = 1, kUnitKB = 2, kUnitBytes = 3 };
std::int64_t BytesPerUnit(int unit);
QString UnitShortName(int unit);
QString UnitLongName(int unit);

// A split parameter's field: a three-part frame holding an inner edit and a drop-down button that
// opens a list of presets. GUI thread only.
class CSkinASEditBase : public CSkinEditBG
{
public:
    static constexpr int kPresetsValue = 2;
    explicit CSkinASEditBase(QWidget *parent = nullptr);
    ~CSkinASEditBase() override;

    virtual void Enable(bool enable);
    virtual bool SetBackground(int bitmapId);
    virtual void OpenPresets() {}
    CSkinButton &DropDown() { return m_dropDown; }
    CSkinASPopupList *PopupList() { return m_list; }
    virtual CSkinEditBase &InnerEdit() = 0;
    bool IsFieldEnabled() const { return m_enabled; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnCreate() override;
    void OnSize() override;
    // Fills and shows the popup with the texts; selects entry `selected` (-1 none).
    void showPresets(const QStringList &texts, int selected, int width);
    virtual void OnPresetChosen(const QString &text) = 0;

    CSkinButton m_dropDown;
    CSkinASPopupList *m_list = nullptr; // child object, made on the first opening
    bool m_enabled = true;
    bool m_created = false;
};

class CSkinASEditDuration : public CSkinASEditBase
{
public:
    struct Preset
    {
        std::int64_t value;
        QString text;
    };
    explicit CSkinASEditDuration(QWidget *parent = nullptr);
    CSkinEditBase &InnerEdit() override { return m_edit; }
    CSkinEditBaseDuration &Edit() { return m_edit; }
    void Enable(bool enable) override;
    void OpenPresets() override;
    const std::vector<Preset> &Presets() const { return m_presets; }

protected:
    void OnPresetChosen(const QString &text) override;
    void OnCreate() override;

private:
    CSkinEditBaseDuration m_edit;
    std::vector<Preset> m_presets;
};

class CSkinASEditParts : public CSkinASEditBase
{
public:
    explicit CSkinASEditParts(QWidget *parent = nullptr);
    CSkinEditBase &InnerEdit() override { return m_edit; }
    void OpenPresets() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPresetChosen(const QString &text) override;
    void OnCreate() override;

private:
    CSkinEditBase m_edit;
};

class CSkinASEditSize : public CSkinASEditBase
{
public:
    struct Preset
    {
        double value;
        int unit;
        QString text;
    };
    explicit CSkinASEditSize(QWidget *parent = nullptr);
    CSkinEditBase &InnerEdit() override { return m_edit; }
    void OpenPresets() override;
    // Called with the unit of a chosen preset.
    void SetUnitCallback(std::function<void(int)> callback) { m_unitChosen = std::move(callback); }
    const std::vector<Preset> &Presets() const { return m_presets; }

protected:
    void OnPresetChosen(const QString &text) override;
    void OnCreate() override;

private:
    CSkinEditBaseDecimalNumber m_edit;
    std::vector<Preset> m_presets;
    std::function<void(int)> m_unitChosen;
};

} // namespace controls
