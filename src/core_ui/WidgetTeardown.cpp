/*
 * Cuts every connection from the window's descendants to the window.
 */
#include "WidgetTeardown.h"

#include <QObject>

void DisconnectChildrenFrom(QObject* window)
{
    for (QObject* child : window->findChildren<QObject*>())
        QObject::disconnect(child, nullptr, window, nullptr);
}
