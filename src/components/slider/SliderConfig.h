#pragma once

#include "platform/base/Unknown.h"
#include "platform/graph/Interfaces.h"

#include <memory>

namespace slider {

class FrameIndexSet;

// The timeline control's configuration interface (52): key-frame snapping, frame and key-frame
// times, duration, last key frame and the frame starts of a range, answered by the source's frame
// index. Once the control reloads its source every call answers E_UNEXPECTED. A failure leaves
// the Variant untouched. Any thread.
class SliderConfig final : public platform::RefCounted<platform::graph::IModuleConfig>
{
public:
    explicit SliderConfig(std::shared_ptr<FrameIndexSet> frames);

    HRESULT QueryInterface(const IID &iid, void **object) override;
    HRESULT SetValue(const GUID *parameter, const platform::Variant *value) override;
    HRESULT GetValue(const GUID *parameter, platform::Variant *value) override;
    HRESULT CommitChanges(platform::Variant *reason) override;

private:
    std::shared_ptr<FrameIndexSet> m_frames;
};

} // namespace slider
