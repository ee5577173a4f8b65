#pragma once
// Upper-casing of the keys of keyword lines, the readers' hottest string work: one pass without
// copies when the text is plain ASCII, as keys nearly always are; otherwise QString's full rule.

#include <QString>
#include <QStringView>

// text.toUpper().
QString UpperKey(QStringView text);
// The upper-case forms of both texts are equal.
bool SameUpperKey(QStringView a, QStringView b);
