#pragma once
// A parameter block's keys (upper-cased) and what reading each one's value does; shared by the
// layout, measuring-operator and function blocks. A handler gets the value, the reader (which
// counts refused keys) and Context.
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

#include "ParameterFile.h"
#include "ReadNotes.h"

template <class... Context>
class TKeyTable {
public:
    using Handler = std::function<void(const QString& value, TParameterReader& reader, Context...)>;

    const Handler* find(const QString& upperKey) const
    {
        const auto it = handlers_.constFind(upperKey);
        return it == handlers_.constEnd() ? nullptr : &it.value();
    }

protected:
    static std::uint8_t lowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

    void add(const QString& key, Handler handler) { handlers_.insert(key.toUpper(), std::move(handler)); }
    void addInt(const QString& key, std::function<void(int)> apply)
    {
        add(key, [apply](const QString& value, TParameterReader& reader, Context...) {
            int v = 0;
            if (TakeInt(reader, value, v))
                apply(v);
        });
    }
    void addReal(const QString& key, double* field)
    {
        add(key, [field](const QString& value, TParameterReader& reader, Context...) {
            double v = 0.0;
            if (TakeReal(reader, value, v))
                *field = v;
        });
    }
    // A real with the range its dialog takes: a value outside lo..hi is refused, the field keeps its value.
    void addReal(const QString& key, double* field, double lo, double hi)
    {
        add(key, [field, lo, hi](const QString& value, TParameterReader& reader, Context...) {
            double v = 0.0;
            if (!TakeReal(reader, value, v))
                return;
            if (v >= lo && v <= hi)
                *field = v;
            else
                reader.Refuse(NoteOutOfRange);
        });
    }
    void addByte(const QString& key, std::uint8_t* field)
    {
        addInt(key, [field](int v) { *field = lowByte(v); });
    }
    // An enumeration: a value outside lo..hi is refused, the field keeps its value.
    void addRange(const QString& key, std::uint8_t* field, int lo, int hi)
    {
        add(key, [field, lo, hi](const QString& value, TParameterReader& reader, Context...) {
            int v = 0;
            if (!TakeInt(reader, value, v))
                return;
            if (v >= lo && v <= hi)
                *field = static_cast<std::uint8_t>(v);
            else
                reader.Refuse(NoteOutOfRange);
        });
    }

private:
    QHash<QString, Handler> handlers_;
};
