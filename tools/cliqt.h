#pragma once
// The Qt application that rendering captions needs (fonts and painting), for
// the time of one command: a QGuiApplication on the offscreen platform, so
// nothing needs a display. Qt's notices about the session (no runtime folder,
// no display) are kept quiet; its errors still go to standard error.

#include <QGuiApplication>

#include <memory>

// Null when an application already runs.
std::unique_ptr<QGuiApplication> startOffscreenQt();
