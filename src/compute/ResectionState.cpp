/*
 * Keeps the protocol text in memory: Open starts a QTextStream on a string, and only Flush,
 * reached through File() and Close(), writes the collected text to the file and empties the
 * string. Close does nothing without a stream, and the destructor closes.
 */
#include "ResectionState.h"

#include <QIODevice>
#include <QTextStream>

TResectionProtocolFile::TResectionProtocolFile() = default;

TResectionProtocolFile::~TResectionProtocolFile()
{
    Close();
}

int TResectionProtocolFile::Open(const QString& name, int mode)
{
    Close();
    bool opened = false;
    int status = 0;
    OpenTextFile(file_, ProtocolFileName(name), mode, opened, status);
    if (opened)
        stream_ = std::make_unique<QTextStream>(&text_, QIODevice::WriteOnly);
    return status;
}

QTextStream* TResectionProtocolFile::Stream()
{
    return stream_.get();
}

void TResectionProtocolFile::Flush()
{
    if (!stream_)
        return;
    stream_->flush();
    if (!text_.isEmpty()) {
        file_.Write(text_);
        text_.clear();
        // The stream is set back to the start so that its next writes fill the emptied string.
        stream_->seek(0);
    }
}

TTextFile& TResectionProtocolFile::File()
{
    Flush();
    return file_;
}

int TResectionProtocolFile::Close()
{
    if (!stream_)
        return 0;
    Flush();
    stream_.reset();
    return file_.Close();
}
