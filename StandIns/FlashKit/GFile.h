#pragma once
// Flash player kit stand-in: the file object the kit reads movies through. The program's file opener
// (GFxFileOpenerBase, GFxLoader.h) hands these out; the kit releases them when it is done.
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
