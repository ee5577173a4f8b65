#pragma once
// The text sink of the VRML writers: numbers in the file's fixed forms ("." always), lines gathered
// in a buffer that goes to the device in large blocks, so a file of any size needs constant memory.
#include "Utilities.h"

#include <QString>

#include <functional>
#include <string>
#include <string_view>

class QIODevice;

class TVrmlSink {
public:
    // Without a device the text stays in the buffer (Text()).
    explicit TVrmlSink(QIODevice* device = nullptr);
    TVrmlSink(const TVrmlSink&) = delete;
    TVrmlSink& operator=(const TVrmlSink&) = delete;

    TVrmlSink& Indent(int blanks);
    TVrmlSink& Put(std::string_view text);
    TVrmlSink& PutText(const QString& text);  // UTF-8
    TVrmlSink& F(double value, int decimals);  // fixed point, no padding
    TVrmlSink& F12(double value);              // 6 decimals right-aligned in 12 characters
    TVrmlSink& E(double value);                // sign or blank, d.dddddddddddddd, E, sign, 4 digits
    TVrmlSink& I(long long value);
    TVrmlSink& Rgb(TColor color, int decimals);  // the three fractions, one blank between
    TVrmlSink& Eol();
    TVrmlSink& Line(int blanks, std::string_view text) { return Indent(blanks).Put(text).Eol(); }

    // Hands the buffer to the device; false once any write failed.
    bool Flush();
    bool Failed() const { return failed_; }
    // Asked at every block handed to the device; once it answers true the writers stop early.
    void SetStopRequest(std::function<bool()> request) { stopRequest_ = std::move(request); }
    bool Stopped() const { return stopped_ || failed_; }
    bool StopRequested() const { return stopped_; }
    const std::string& Text() const { return buffer_; }
    long long BytesWritten() const { return written_ + static_cast<long long>(buffer_.size()); }

private:
    QIODevice* device_;
    std::string buffer_;
    long long written_ = 0;
    bool failed_ = false;
    bool stopped_ = false;
    std::function<bool()> stopRequest_;
};

// The number forms on their own (tests and labels).
std::string VrmlFixed(double value, int decimals);
std::string VrmlScientific(double value);
// A file name for a url string: "/" as separator, '"' and '\' escaped.
QString VrmlUrlName(const QString& file, bool fullPath);
