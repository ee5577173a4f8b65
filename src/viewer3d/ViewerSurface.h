#pragma once
// Where a viewer draws: a QOpenGLWidget where the platform hosts one (xcb), else the same pass into
// an offscreen framebuffer shown as an image, else a blank panel with a note. The choice is made
// before any GL widget exists, so a missing GL never crashes the window.

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class T3Dviewer;
class TOGLcontainer;

enum class ViewerSurfaceKind { GLWidget, FramebufferImage, Unavailable };

inline constexpr const char* ViewerUnavailableText = "OpenGL is not available: the 3D view cannot be shown";

// The rule: a GL widget only on xcb with a working context, an image while an offscreen context
// exists, else nothing.
ViewerSurfaceKind ChooseViewerSurface(const QString& platformName, bool offscreenContext);
// Whether an offscreen compatibility context can be made current here.
bool OffscreenGLAvailable();
// The choice for this process.
ViewerSurfaceKind DetectViewerSurface();

// Runs the viewer's pass into a framebuffer object of its own context; the viewer's texts are
// painted onto the image. A null image when no context could be made.
class TOffscreenRenderer {
public:
    TOffscreenRenderer();
    ~TOffscreenRenderer();
    TOffscreenRenderer(const TOffscreenRenderer&) = delete;
    TOffscreenRenderer& operator=(const TOffscreenRenderer&) = delete;

    bool MakeCurrent();
    QImage Render(TOGLcontainer& viewer, const QSize& size);
    // Only the GL pass (glFinish included), for timing; false without a context.
    bool RenderPass(TOGLcontainer& viewer, const QSize& size);

private:
    bool prepare(TOGLcontainer& viewer, const QSize& size);

    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
    bool failed_ = false;
    bool stateReady_ = false;
};

// The panel a window puts its viewer on. It binds the viewer (host, redraw requests) and forwards
// mouse presses, moves and wheel turns over the view to it.
class TViewerPanel : public QWidget {
    Q_OBJECT
public:
    TViewerPanel(T3Dviewer& viewer, ViewerSurfaceKind kind, QWidget* parent = nullptr);
    ~TViewerPanel() override;

    ViewerSurfaceKind Kind() const { return kind_; }
    // The widget that shows the view (the viewer's host).
    QWidget* Surface() const { return surface_; }
    // A new pass on the surface.
    void UpdateView();
    // The view as shown, texts included (null when there is none).
    QImage GrabView();

signals:
    void ContextMenuAt(const QPoint& globalPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void renderImage();

    T3Dviewer& viewer_;
    ViewerSurfaceKind kind_;
    QWidget* surface_ = nullptr;
    std::unique_ptr<TOffscreenRenderer> renderer_;
    QImage image_;
};

// The shift set of a mouse event (buttons held and modifiers).
unsigned ViewerShiftState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
