#pragma once
// A member that most records leave at its default value, kept out of line: the record holds one
// pointer, and the value is allocated only when something is stored in it. Projects of a few hundred
// thousand images stay small that way. Copies are deep, so a record copied by value behaves as if
// the member were inline; an empty holder reads as a default-constructed T.

#include <concepts>
#include <cstring>
#include <memory>
#include <type_traits>

template <class T>
class TOutOfLine {
public:
    TOutOfLine() = default;
    TOutOfLine(const T& value) : value_(std::make_unique<T>(value)) {}
    TOutOfLine(const TOutOfLine& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    TOutOfLine(TOutOfLine&&) noexcept = default;
    TOutOfLine& operator=(const TOutOfLine& other)
    {
        if (this == &other)
            return *this;
        if (!other.value_)
            value_.reset();
        else if (value_)
            *value_ = *other.value_;
        else
            value_ = std::make_unique<T>(*other.value_);
        return *this;
    }
    TOutOfLine& operator=(TOutOfLine&&) noexcept = default;
    TOutOfLine& operator=(const T& value)
    {
        if (value_)
            *value_ = value;
        else
            value_ = std::make_unique<T>(value);
        return *this;
    }

    // Reading never allocates.
    const T& get() const { return value_ ? *value_ : defaultValue(); }
    operator const T&() const { return get(); }
    const T* operator->() const { return &get(); }
    // Writing access: the value is made (as T{}) on first use.
    T& edit()
    {
        if (!value_)
            value_ = std::make_unique<T>();
        return *value_;
    }
    T* operator->() { return &edit(); }

    bool IsSet() const { return value_ != nullptr; }
    void Reset() { value_.reset(); }

    // Stores the value, or leaves the holder empty when it has the default's bytes: a file that
    // spells out the default for every record then costs no memory. Only for types without padding.
    void AssignKeepingEmpty(const T& value)
        requires std::is_trivially_copyable_v<T>
    {
        if (!value_ && std::memcmp(&value, &defaultValue(), sizeof(T)) == 0)
            return;
        *this = value;
    }

    friend bool operator==(const TOutOfLine& a, const TOutOfLine& b)
        requires std::equality_comparable<T>
    {
        return a.get() == b.get();
    }

private:
    static const T& defaultValue()
    {
        static const T value{};
        return value;
    }

    std::unique_ptr<T> value_;
};
