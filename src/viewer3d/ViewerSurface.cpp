/*
 * Picks the surface a T3Dviewer draws on, builds it and routes Qt input to it. DetectViewerSurface
 * probes an offscreen context and the platform name. TViewerPanel then makes either a
 * SurfaceGLWidget, which runs InitState, Resize, Render and PaintLabels inside QOpenGLWidget's
 * callbacks, or a SurfaceImageWidget, which shows an image refreshed by a TOffscreenRenderer, or a
 * label. The panel sets the viewer's Host and RequestRedraw so the viewer's redraw requests come
 * back to UpdateView, and it clears both when it is destroyed. Textures are always freed while the
 * context that made them is current.
 */
#include "ViewerSurface.h"

#include "Viewer3D.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLWidget>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <GL/gl.h>

#include <cmath>

namespace {

// One format serves the widget, the probe context and the offscreen renderer: a 2.1 compatibility
// profile, so fixed-function GL calls work, with a 24-bit depth buffer and no stencil.
QSurfaceFormat surfaceViewerFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(0);
    return format;
}

class SurfaceGLWidget : public QOpenGLWidget {
public:
    SurfaceGLWidget(T3Dviewer& viewer, QWidget* parent) : QOpenGLWidget(parent), viewer_(viewer)
    {
        setFormat(surfaceViewerFormat());
    }
    // Texture names belong to this widget's context, so that context is made current before
    // ReleaseTextures and released afterwards.
    ~SurfaceGLWidget() override
    {
        makeCurrent();
        viewer_.ReleaseTextures();
        doneCurrent();
    }

protected:
    void initializeGL() override { viewer_.InitState(); }
    void resizeGL(int, int) override { viewer_.Resize(); }
    void paintGL() override
    {
        // Resize runs again before each pass so the viewport rectangle follows the host's current
        // size. Scaling the painter by 1/ratio makes its units device pixels, which matches the
        // height in device pixels given to PaintLabels.
        viewer_.Resize();
        viewer_.Render();
        QPainter painter(this);
        const qreal ratio = devicePixelRatioF();
        painter.scale(1.0 / ratio, 1.0 / ratio);
        viewer_.PaintLabels(painter, static_cast<int>(std::lround(height() * ratio)));
    }

private:
    T3Dviewer& viewer_;
};

class SurfaceImageWidget : public QWidget {
public:
    SurfaceImageWidget(const QImage& image, QWidget* parent) : QWidget(parent), image_(image) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        if (!image_.isNull())
            painter.drawImage(rect(), image_);
    }

private:
    // A reference to the panel's image_, so each repaint shows whatever renderImage produced last.
    const QImage& image_;
};

}  // namespace

// Examples: "wayland" with a working offscreen context gives FramebufferImage; "xcb" without one
// gives Unavailable.
ViewerSurfaceKind ChooseViewerSurface(const QString& platformName, bool offscreenContext)
{
    if (!offscreenContext)
        return ViewerSurfaceKind::Unavailable;
    if (platformName == QLatin1String("xcb"))
        return ViewerSurfaceKind::GLWidget;
    return ViewerSurfaceKind::FramebufferImage;
}

// The probe context and surface are locals, so both are destroyed on return. A context is left
// current only on success, and it is released before returning.
bool OffscreenGLAvailable()
{
    QOpenGLContext context;
    context.setFormat(surfaceViewerFormat());
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    context.doneCurrent();
    return true;
}

ViewerSurfaceKind DetectViewerSurface()
{
    return ChooseViewerSurface(QGuiApplication::platformName(), OffscreenGLAvailable());
}

TOffscreenRenderer::TOffscreenRenderer() = default;

TOffscreenRenderer::~TOffscreenRenderer()
{
    // The framebuffer object is dropped while its own context is current.
    if (context_ && surface_ && context_->makeCurrent(surface_.get())) {
        fbo_.reset();
        context_->doneCurrent();
    }
}

// failed_ is sticky: once creation or makeCurrent fails, every later call returns false without
// retrying. The context and surface are made lazily on the first call and then reused.
bool TOffscreenRenderer::MakeCurrent()
{
    if (failed_)
        return false;
    if (!context_) {
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(surfaceViewerFormat());
        surface_ = std::make_unique<QOffscreenSurface>();
        if (!context_->create()) {
            failed_ = true;
            return false;
        }
        surface_->setFormat(context_->format());
        surface_->create();
    }
    if (!surface_->isValid() || !context_->makeCurrent(surface_.get())) {
        failed_ = true;
        return false;
    }
    return true;
}

// An empty size, as with a hidden or zero-sized widget, returns false before any context is made.
// The framebuffer is rebuilt only when the size changes; it carries a depth attachment for depth
// tests. InitState runs once per renderer because its state lives in this context.
bool TOffscreenRenderer::prepare(TOGLcontainer& viewer, const QSize& size)
{
    if (size.isEmpty() || !MakeCurrent())
        return false;
    if (!fbo_ || fbo_->size() != size) {
        fbo_.reset();
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        fbo_ = std::make_unique<QOpenGLFramebufferObject>(size, format);
        if (!fbo_->isValid()) {
            fbo_.reset();
            return false;
        }
    }
    fbo_->bind();
    if (!stateReady_) {
        viewer.InitState();
        stateReady_ = true;
    }
    viewer.Render();
    return true;
}

QImage TOffscreenRenderer::Render(TOGLcontainer& viewer, const QSize& size)
{
    if (!prepare(viewer, size))
        return {};
    // toImage(true) flips the rows from GL order into raster order. The framebuffer is released
    // after the read, and labels are painted at the image's device-pixel height.
    QImage image = fbo_->toImage(true).convertToFormat(QImage::Format_RGB32);
    fbo_->release();
    QPainter painter(&image);
    viewer.PaintLabels(painter, size.height());
    return image;
}

bool TOffscreenRenderer::RenderPass(TOGLcontainer& viewer, const QSize& size)
{
    if (!prepare(viewer, size))
        return false;
    // glFinish waits for the GL work to complete, so timing this call covers the whole pass.
    glFinish();
    fbo_->release();
    return true;
}

// Example: Shift held with the left button gives ssShift | ssLeft, which ApplyMouseMove handles as
// a pan.
unsigned ViewerShiftState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    unsigned shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

TViewerPanel::TViewerPanel(T3Dviewer& viewer, ViewerSurfaceKind kind, QWidget* parent)
    : QWidget(parent), viewer_(viewer), kind_(kind)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each case sets surface_, which every later line uses. The event filter lets the panel see
    // the surface's mouse, wheel and context-menu events. Mouse tracking delivers moves even with
    // no button held.
    switch (kind_) {
    case ViewerSurfaceKind::GLWidget:
        surface_ = new SurfaceGLWidget(viewer_, this);
        break;
    case ViewerSurfaceKind::FramebufferImage:
        renderer_ = std::make_unique<TOffscreenRenderer>();
        surface_ = new SurfaceImageWidget(image_, this);
        break;
    case ViewerSurfaceKind::Unavailable: {
        auto* label = new QLabel(QString::fromLatin1(ViewerUnavailableText), this);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        surface_ = label;
        break;
    }
    }
    surface_->setObjectName(QStringLiteral("ViewerSurface"));
    surface_->setMouseTracking(true);
    surface_->setContextMenuPolicy(Qt::DefaultContextMenu);
    surface_->installEventFilter(this);
    layout->addWidget(surface_);
    viewer_.Host = surface_;
    viewer_.Font = font();
    // The lambda captures this; the destructor resets RequestRedraw before the panel goes away.
    viewer_.RequestRedraw = [this] { UpdateView(); };
}

TViewerPanel::~TViewerPanel()
{
    viewer_.RequestRedraw = nullptr;
    // Host is cleared only while it still points at this panel's surface.
    if (viewer_.Host == surface_)
        viewer_.Host = nullptr;
    // For the image kind the textures live in the renderer's context, so that context is made
    // current first. The GL widget frees its own textures in its destructor.
    if (renderer_ && renderer_->MakeCurrent())
        viewer_.ReleaseTextures();
}

void TViewerPanel::renderImage()
{
    if (!renderer_)
        return;
    viewer_.Resize();
    // The size is taken in device pixels. The image is tagged with the ratio so it keeps its
    // logical size.
    const qreal ratio = surface_->devicePixelRatioF();
    const QSize size(static_cast<int>(std::lround(surface_->width() * ratio)),
                     static_cast<int>(std::lround(surface_->height() * ratio)));
    image_ = renderer_->Render(viewer_, size);
    image_.setDevicePixelRatio(ratio);
}

void TViewerPanel::UpdateView()
{
    // For the GL widget, update() schedules paintGL. For the image kind the pass runs now, and
    // update() then repaints the new image.
    if (kind_ == ViewerSurfaceKind::FramebufferImage)
        renderImage();
    surface_->update();
}

QImage TViewerPanel::GrabView()
{
    switch (kind_) {
    case ViewerSurfaceKind::GLWidget:
        return static_cast<QOpenGLWidget*>(surface_)->grabFramebuffer();
    case ViewerSurfaceKind::FramebufferImage:
        renderImage();
        return image_;
    case ViewerSurfaceKind::Unavailable:
        break;
    }
    // For Unavailable, this grabs the label.
    return surface_->grab().toImage();
}

bool TViewerPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != surface_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        viewer_.ViewerMouseDown(mouse->position().x(), mouse->position().y());
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        viewer_.ViewerMouseMove(ViewerShiftState(mouse->buttons(), mouse->modifiers()), mouse->position().x(),
                                mouse->position().y());
        break;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        bool handled = false;
        viewer_.ViewerMouseWheel(ViewerShiftState(wheel->buttons(), wheel->modifiers()), wheel->angleDelta().y(),
                                 handled);
        // A wheel turn is consumed only when the viewer reports it handled; otherwise it goes on
        // to the normal handling.
        if (handled)
            return true;
        break;
    }
    case QEvent::ContextMenu:
        // Context-menu events are always consumed and reported by global position.
        emit ContextMenuAt(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TViewerPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    viewer_.Resize();
    // Resizes while hidden skip the offscreen pass; showEvent renders once the panel becomes
    // visible.
    if (kind_ == ViewerSurfaceKind::FramebufferImage && isVisible())
        renderImage();
}

void TViewerPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    viewer_.Resize();
    if (kind_ == ViewerSurfaceKind::FramebufferImage)
        renderImage();
}
