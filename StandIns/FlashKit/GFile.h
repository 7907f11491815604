#pragma once
// Flash player kit stand-in: the file object the kit reads movies through. The program's file opener
// (GFxFileOpenerBase, GFxLoader.h) hands these out; the kit releases them when it is done.
#include <algorithm>
#include <cstring>
#include <string>

#include "FlashKit/GMemory.h"

class GFile : public GRefCountBase {
public:
    enum Errors { Error_FileNotFound = 0x1001, Error_Access = 0x1002, Error_IOError = 0x1003, Error_DiskFull = 0x1004 };
    enum SeekOrigin { Seek_Set = 0, Seek_Cur = 1, Seek_End = 2 };

    ~GFile() override {}
    virtual const char* GetFilePath() = 0;
    virtual bool IsValid() = 0;
    virtual bool IsWritable() = 0;
    virtual SInt Tell() = 0;
    virtual SInt64 LTell() = 0;
    virtual SInt GetLength() = 0;
    virtual SInt64 LGetLength() = 0;
    virtual SInt GetErrorCode() = 0;
    virtual SInt Write(const UByte* buffer, SInt count) = 0;
    virtual SInt Read(UByte* buffer, SInt count) = 0;
    virtual SInt SkipBytes(SInt count) = 0;
    virtual SInt BytesAvailable() = 0;
    virtual bool Flush() = 0;
    virtual SInt Seek(SInt offset, SInt origin = Seek_Set) = 0;
    virtual SInt64 LSeek(SInt64 offset, SInt origin = Seek_Set) = 0;
    virtual bool ChangeSize(SInt newSize) = 0;
    virtual SInt CopyFromStream(GFile* stream, SInt byteSize) = 0;
    virtual bool Close() = 0;
};

// A read-only file over bytes in memory that outlive it: what a program that holds a movie already serves.
class GMemoryFile : public GFile {
public:
    GMemoryFile(const char* path, const UByte* data, SInt64 length) : path_(path), data_(data), length_(length) {}
    const char* GetFilePath() override { return path_.c_str(); }
    bool IsValid() override { return true; }
    bool IsWritable() override { return false; }
    SInt Tell() override { return SInt(pos_); }
    SInt64 LTell() override { return pos_; }
    SInt GetLength() override { return SInt(length_); }
    SInt64 LGetLength() override { return length_; }
    SInt GetErrorCode() override { return 0; }
    SInt Write(const UByte*, SInt) override { return -1; }
    // At most what is left; a count of 0 or below reads nothing and is returned as given.
    SInt Read(UByte* buffer, SInt count) override {
        if (count <= 0) return count;
        SInt64 n = std::min<SInt64>(count, length_ - pos_);
        std::memcpy(buffer, data_ + pos_, size_t(n));
        pos_ += n;
        return SInt(n);
    }
    SInt SkipBytes(SInt count) override {
        SInt64 n = std::max<SInt64>(0, std::min<SInt64>(count, length_ - pos_));
        pos_ += n;
        return SInt(n);
    }
    SInt BytesAvailable() override { return SInt(length_ - pos_); }
    bool Flush() override { return false; }
    SInt Seek(SInt offset, SInt origin = Seek_Set) override { return SInt(LSeek(offset, origin)); }
    SInt64 LSeek(SInt64 offset, SInt origin = Seek_Set) override {
        if (origin == Seek_Cur) offset += pos_;
        if (origin == Seek_End) offset += length_;
        pos_ = std::max<SInt64>(0, std::min(offset, length_));
        return pos_;
    }
    bool ChangeSize(SInt) override { return false; }
    SInt CopyFromStream(GFile*, SInt) override { return -1; }
    bool Close() override { return false; }

private:
    std::string path_;
    const UByte* data_;
    SInt64 length_;
    SInt64 pos_ = 0;
};
