#include "TestSupport.h"

#include <QDir>
#include <QFile>

TempFolder::TempFolder() = default;

QString TempFolder::file(const QString& name) const
{
    return QDir(dir_.path()).filePath(name);
}

bool TempFolder::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray TempFolder::read(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
