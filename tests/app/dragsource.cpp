// A stand-in for a file manager, for dragging files onto Folivo under a real
// display (not a test):
//   drag_source FILE...
// shows a small window titled "Drag source"; pressing the left button on it
// and moving starts a drag that carries the files' addresses, as a file
// manager's drag does (text/uri-list), offering copy.
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {

class DragSource : public QLabel
{
public:
    explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls))
    {
        setWindowTitle("Drag source");
        setText(QString("%1 files: press and drag").arg(m_urls.size()));
        setAlignment(Qt::AlignCenter);
        resize(220, 80);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || m_dragging)
            return;
        m_dragging = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
        m_dragging = false;
    }

private:
    QList<QUrl> m_urls;
    bool m_dragging = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls.append(QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath()));
    DragSource source(urls);
    source.show();
    return app.exec();
}
