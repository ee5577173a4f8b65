/*
 * Wraps the measuring library's widgets in dock frames. A template adapter forwards the main
 * window's frame life cycle (init, prepare, clean-up, current image, dropped project, freed
 * records) to the widget, and binds the widget's optional callbacks to host services, each chosen
 * at compile time by a requires-expression. The object point, interior orientation and control
 * point frames register through one generic helper, while the polygons and contour frames bind
 * extra dialog callbacks after construction. Free functions reach the object point and polygons
 * widgets from a plain TFrame by downcasting, and do nothing for any other frame.
 */
#include "MeasureFrames.h"

#include "Bodies.h"
#include "CommandContracts.h"
#include "EditPolyForm.h"
#include "FrameRegistry.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "PointAttributeForm.h"
#include "PolygonFrame.h"
#include "Settings.h"
#include "StyleForm.h"
#include "TFrameEdgeMeas.h"
#include "TFrameGCPMeas.h"
#include "TFrameInterior.h"
#include "TFrameObjectMeas.h"
#include "UiHelpers.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include <type_traits>

namespace {

// A measuring widget in its dock: the main window's frame life cycle mapped to the widget's. The
// widget cleans up whenever it is hidden; its own close also ends the command.
template <typename Widget>
class TPointMeasFrame : public TFrame {
public:
    // The widget is created with this frame as its Qt parent, so it is destroyed with the frame.
    // Callbacks that capture this therefore never outlive it.
    TPointMeasFrame(TMainServices& host, QWidget* parent, const QString& title)
        : TFrame(host, parent), frame_(new Widget(this))
    {
        WrapWidget(frame_, title);
        // On the widget's own close, the dock frame is hidden and the trees and views are
        // refreshed before normal mode is set. Only the control point frame also recomputes the
        // image statistics.
        frame_->Closed = [this] {
            Host().ShowFrame(this, false);
            // The control points measured count in the images' residual statistics.
            if constexpr (std::is_same_v<Widget, TFrameGCPMeas>)
                Host().UpdateAllImageStatistics();
            Host().UpdateObjectTree();
            Host().UpdateImageTree();
            Host().RefreshViews();
            Host().SetNormalMode();  // the windows back to Nothing and the command ended
        };
        // Each optional hook is compiled in only when the widget type has that member; for other
        // widgets the block drops out. A null corner from AddGroupBoxCorner gets no tooltip.
        if constexpr (requires { frame_->CollapsibleBoxes(); })
            for (QGroupBox* box : frame_->CollapsibleBoxes())
                if (QWidget* corner = AddGroupBoxCorner(box))
                    corner->setToolTip(QStringLiteral("Show/hide"));
        if constexpr (requires { frame_->ShowHelp; })
            frame_->ShowHelp = [this](int topic, const QString& keyword) { Host().ShowQuickHelp(topic, keyword); };
        if constexpr (requires { frame_->ShowOptions; })
            frame_->ShowOptions = [this](int tag) {
                // The tag goes to the registered options dialog, and the views are refreshed only
                // when it is accepted.
                if (RunRegisteredDialog(Host(), this, "TOptionsForm1", tag) == QDialog::Accepted)
                    Host().RefreshViews();
            };
        if constexpr (requires { frame_->ShowImageProperties; })
            frame_->ShowImageProperties = [this](int page) {
                // The image tree is updated whatever the dialog returns.
                RunRegisteredDialog(Host(), this, "TImagePropertiesForm", page);
                Host().UpdateImageTree();
            };
        if constexpr (requires { frame_->EditAttribute; })
            frame_->EditAttribute = [](int& code, bool handed) {
                TPointAttributeForm& form = PointAttributeForm();
                if (handed)
                    form.Code = code;
                form.CodeEdit = nullptr;
                form.PointNumbers.clear();
                form.PointList = nullptr;
                if (RunModal(form) != QDialog::Accepted)
                    return false;
                code = form.Code;
                return true;
            };
    }
    void InitFrame() override { frame_->InitFrame(); }
    void PrepareFrame() override
    {
        frame_->show();
        frame_->PrepareFrame();
    }
    void CleanUpFrame() override { frame_->CleanUp(); }
    void CurrentImageChanged() override
    {
        if constexpr (requires { frame_->FollowCurrentImage(); })
            frame_->FollowCurrentImage();
    }
    void DropProject() override
    {
        if constexpr (requires { frame_->DropProject(); })
            frame_->DropProject();
    }
    void ForgetRecord(const TFreedRecord& freed) override
    {
        if constexpr (requires { frame_->ForgetRecord(freed); })
            frame_->ForgetRecord(freed);
    }
    // Gives the registration lambdas and the free functions typed access to the wrapped widget.
    Widget* Inner() const { return frame_; }

private:
    Widget* frame_;
};

// The title is converted from UTF-8 once, and every frame the factory creates shares that caption.
template <typename Widget>
void Register(const char* name, const char* title)
{
    const QString caption = QString::fromUtf8(title);
    RegisterFrame(QLatin1String(name), [caption](TMainServices& host, QWidget* parent) -> TFrame* {
        return new TPointMeasFrame<Widget>(host, parent, caption);
    });
}
// The contour frame opens the image properties on their contours page.
void RegisterEdgeMeasFrame()
{
    RegisterFrame(QStringLiteral("FrameEdgeMeas"), [](TMainServices& host, QWidget* parent) -> TFrame* {
        auto* frame = new TPointMeasFrame<TFrameEdgeMeas>(host, parent, QStringLiteral("Contour measurement"));
        // The contour frame opens the properties on page 5 and updates the image tree whenever the
        // dialog exists, accepted or not.
        frame->Inner()->ShowProperties = [&host, frame] {
            if (RunRegisteredDialog(host, frame, "TImagePropertiesForm", 5) != NoRegisteredDialog)
                host.UpdateImageTree();
        };
        // These replace the ShowHelp and ShowOptions the constructor bound; these options do not
        // refresh the views afterwards.
        TFrameEdgeMeas* inner = frame->Inner();
        inner->ShowHelp = [&host](int topic, const QString& keyword) { host.ShowQuickHelp(topic, keyword); };
        inner->ShowOptions = [&host, frame](int page) { RunRegisteredDialog(host, frame, "TOptionsForm1", page); };
        return frame;
    });
}
}  // namespace

void RegisterPointMeasureFrames()
{
    Register<TFrameObjectMeas>("FrameObjectMeas", "Object point measurement");
    Register<TFrameInterior>("FrameInterior", "Interior orientation");
    Register<TFrameGCPMeas>("FrameGCPMeas", "Control point measurement");
    RegisterFrame(QStringLiteral("FramePolygons"), [](TMainServices& host, QWidget* parent) -> TFrame* {
        auto* frame = new TPointMeasFrame<TFramePolygons>(host, parent, QStringLiteral("Polygons"));
        // The style dialog lives in the editors library, which the frame's library cannot see.
        frame->Inner()->EditStyle = [frame](GraphStyle& style) {
            TGraphStyleForm form(frame);
            form.Style = style;
            form.Mode = 3;
            if (RunModal(form) != mrOK)
                return false;
            style = form.Style;
            return true;
        };
        TFramePolygons* inner = frame->Inner();
        // The edit form gets the object and no polygon, so it creates a new one. The polygon is
        // handed over as a unique_ptr only on mrOK, otherwise null.
        inner->EditNewPolygon = [frame](TBodyRecord& object) -> std::unique_ptr<TPolygonRecord> {
            TEditPolyForm form(frame);
            form.Body = &object;
            form.Polygon = nullptr;
            if (RunModal(form) != mrOK)
                return nullptr;
            return form.TakeNewPolygon();
        };
        // True only when the properties dialog returns mrOK.
        inner->EditObjectProperties = [&host, frame](int page) {
            return RunRegisteredDialog(host, frame, "TObjectPropertiesForm", page) == mrOK;
        };
        inner->ShowHelp = [&host](int topic, const QString& keyword) { host.ShowQuickHelp(topic, keyword); };
        return frame;
    });
    // The contour frame and the scale and cloud frames register after the three generic frames and
    // polygons.
    RegisterEdgeMeasFrame();
    RegisterScaleAndCloudFrames();
}

// The dynamic_cast matches only this exact wrapper instantiation, so any other frame is left
// untouched.
void SetObjectMeasObject(TFrame& frame, TBodyRecord* object)
{
    if (auto* f = dynamic_cast<TPointMeasFrame<TFrameObjectMeas>*>(&frame))
        f->Inner()->StartObjectKind(object);
}

void SetObjectMeasModel(TFrame& frame, TModelRecord* model)
{
    if (auto* f = dynamic_cast<TPointMeasFrame<TFrameObjectMeas>*>(&frame))
        f->Inner()->StartModelKind(model);
}

void SetPolygonsObject(TFrame& frame, TBodyRecord* object)
{
    if (auto* f = dynamic_cast<TPointMeasFrame<TFramePolygons>*>(&frame))
        f->Inner()->FrameObject = object;
}

bool ObjectMeasEnterKey(TFrame& frame)
{
    auto* f = dynamic_cast<TPointMeasFrame<TFrameObjectMeas>*>(&frame);
    // False for any other frame; otherwise the widget's own answer.
    return f && f->Inner()->EnterKey();
}

void ObjectMeasStopMeasuring(TFrame& frame)
{
    if (auto* f = dynamic_cast<TPointMeasFrame<TFrameObjectMeas>*>(&frame))
        f->Inner()->StopMeasuring();
}
