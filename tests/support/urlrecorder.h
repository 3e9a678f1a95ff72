#pragma once
// Takes the desktop's place for addresses the program opens: install it with
// QDesktopServices::setUrlHandler(scheme, &recorder, "open").
#include <QList>
#include <QObject>
#include <QUrl>

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};
