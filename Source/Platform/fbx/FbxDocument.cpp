/*
 * Reads FBX documents from memory or from a file and gives typed access to the properties of their
 * records. LoadDocument opens and checks the file, then reads it whole, in parallel pieces when it
 * is large. ParseInto then hands the bytes to the binary or the ASCII parser, based on what
 * impl::IsBinaryDocument says, and fills a fresh Document that replaces the caller's only on
 * success. Each Document owns a monotonic arena for its records and shares the source bytes, which
 * names and text values view. Copying, moving and Clear keep the root and its arena paired. The
 * Property accessors convert between the alternatives the value holds, and clamp doubles that do
 * not fit.
 */
#include "Platform/fbx/FbxDocument.h"

#include "Platform/fbx/FbxDocumentParsers.h"
#include "Platform/fbx/FbxParallel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace Vela::Fbx
{
    namespace
    {
        // A double outside int64's range (or NaN) must not reach a plain cast.
        int64_t ClampToInt64(double aValue)
        {
            // NaN has no integer value, so it maps to 0 rather than reaching the cast.
            if (std::isnan(aValue))
                return 0;
            // A value at or beyond either end of int64's range returns that end. Only values
            // strictly inside the range are truncated by the cast.
            if (aValue >= 9.2233720368547748e18)
                return std::numeric_limits<int64_t>::max();
            if (aValue <= -9.2233720368547758e18)
                return std::numeric_limits<int64_t>::min();
            return static_cast<int64_t>(aValue);
        }

        int32_t ClampToInt32(double aValue)
        {
            if (std::isnan(aValue))
                return 0;
            // 2147483647.0 is exactly INT32_MAX, so only values inside the range reach the cast.
            // The cast truncates toward zero: 3.9 gives 3, and -3.9 gives -3.
            if (aValue >= 2147483647.0)
                return std::numeric_limits<int32_t>::max();
            if (aValue <= -2147483648.0)
                return std::numeric_limits<int32_t>::min();
            return static_cast<int32_t>(aValue);
        }

        // Clears someOut first. A string alternative leaves it empty, a scalar gives one converted
        // element, and an array gives one element per entry. For example, a held double 2.5 passed
        // through ToInt32s gives {2}.
        template <typename Out, typename Convert>
        void ConvertArray(const Property::Value& aValue, std::vector<Out>& someOut, Convert aConvert)
        {
            someOut.clear();
            std::visit(
                [&](const auto& aHeld)
                {
                    using Held = std::decay_t<decltype(aHeld)>;
                    if constexpr (std::is_same_v<Held, std::string> || std::is_same_v<Held, std::string_view>)
                        return;
                    else if constexpr (std::is_arithmetic_v<Held>)
                        someOut.push_back(aConvert(aHeld));
                    else
                    {
                        someOut.resize(aHeld.size());
                        for (size_t i = 0; i < aHeld.size(); ++i)
                            someOut[i] = aConvert(aHeld[i]);
                    }
                },
                aValue);
        }
    }

    // Decided by the declared type tag, not by the alternative held; Bool counts as a number.
    bool Property::IsNumber() const
    {
        switch (myType)
        {
        case Type::Bool:
        case Type::Int16:
        case Type::Int32:
        case Type::Int64:
        case Type::Float32:
        case Type::Float64:
            return true;
        default:
            return false;
        }
    }

    bool Property::IsString() const
    {
        // Raw data counts as a string, so AsString can return its bytes.
        return myType == Type::String || myType == Type::Raw;
    }

    bool Property::IsArray() const
    {
        switch (myType)
        {
        case Type::BoolArray:
        case Type::Int32Array:
        case Type::Int64Array:
        case Type::Float32Array:
        case Type::Float64Array:
            return true;
        default:
            return false;
        }
    }

    // Only int64_t and double alternatives convert. Arrays and strings give 0, and a double such
    // as 1e30 clamps to int64's maximum.
    int64_t Property::AsInt64() const
    {
        if (const int64_t* integer = std::get_if<int64_t>(&myValue))
            return *integer;
        if (const double* real = std::get_if<double>(&myValue))
            return ClampToInt64(*real);
        return 0;
    }

    double Property::AsDouble() const
    {
        if (const double* real = std::get_if<double>(&myValue))
            return *real;
        if (const int64_t* integer = std::get_if<int64_t>(&myValue))
            return static_cast<double>(*integer);
        return 0.0;
    }

    // A held std::string is returned as a view into this property, so it lives only as long as the
    // property does.
    std::string_view Property::AsString() const
    {
        if (const std::string_view* viewed = std::get_if<std::string_view>(&myValue))
            return *viewed;
        if (const std::string* text = std::get_if<std::string>(&myValue))
            return *text;
        return {};
    }

    // A scalar counts as one element and a string as none, which matches what ConvertArray
    // produces.
    size_t Property::ArraySize() const
    {
        return std::visit(
            [](const auto& aHeld) -> size_t
            {
                using Held = std::decay_t<decltype(aHeld)>;
                if constexpr (std::is_same_v<Held, std::string> || std::is_same_v<Held, std::string_view>)
                    return 0;
                else if constexpr (std::is_arithmetic_v<Held>)
                    return 1;
                else
                    return aHeld.size();
            },
            myValue);
    }

    void Property::ToDoubles(std::vector<double>& someOut) const
    {
        // An array already of the wanted type is copied whole, with no per-element conversion.
        if (const std::vector<double>* same = std::get_if<std::vector<double>>(&myValue))
        {
            someOut = *same;
            return;
        }
        ConvertArray(myValue, someOut, [](auto aValue) { return static_cast<double>(aValue); });
    }

    void Property::ToInt32s(std::vector<int32_t>& someOut) const
    {
        if (const std::vector<int32_t>* same = std::get_if<std::vector<int32_t>>(&myValue))
        {
            someOut = *same;
            return;
        }
        ConvertArray(myValue, someOut,
                     [](auto aValue) -> int32_t
                     {
                         if constexpr (std::is_floating_point_v<decltype(aValue)>)
                             return ClampToInt32(aValue);
                         else
                             return static_cast<int32_t>(aValue);
                     });
    }

    void Property::ToInt64s(std::vector<int64_t>& someOut) const
    {
        if (const std::vector<int64_t>* same = std::get_if<std::vector<int64_t>>(&myValue))
        {
            someOut = *same;
            return;
        }
        ConvertArray(myValue, someOut,
                     [](auto aValue) -> int64_t
                     {
                         if constexpr (std::is_floating_point_v<decltype(aValue)>)
                             return ClampToInt64(aValue);
                         else
                             return static_cast<int64_t>(aValue);
                     });
    }

    // Returns the first child with that name, by a linear scan. FindAll below keeps every match in
    // document order.
    const Record* Record::Find(std::string_view aName) const
    {
        for (const Record& child : children)
        {
            if (child.name == aName)
                return &child;
        }
        return nullptr;
    }

    std::vector<const Record*> Record::FindAll(std::string_view aName) const
    {
        std::vector<const Record*> found;
        for (const Record& child : children)
        {
            if (child.name == aName)
                found.push_back(&child);
        }
        return found;
    }

    const Property* Record::GetProperty(size_t aIndex) const
    {
        // An index past the end gives null, not an error.
        return aIndex < properties.size() ? &properties[aIndex] : nullptr;
    }

    namespace
    {
        // The first block of a document's arena: enough for the records of a small file.
        constexpr size_t FIRST_ARENA_BYTES = 16 * 1024;

        // The arena grows past its first block as needed and frees memory only when it is
        // destroyed.
        std::unique_ptr<std::pmr::monotonic_buffer_resource> MakeArena()
        {
            return std::make_unique<std::pmr::monotonic_buffer_resource>(FIRST_ARENA_BYTES);
        }

        // Below this size a file is read by the calling thread alone: copying it takes less than waking the workers.
        constexpr size_t PARALLEL_READ_BYTES = size_t{1} << 20;
        // Together with the cap in ReadWhole, this makes each piece at least this size. An 8 MiB
        // file on 8 threads gives min(8, 16) = 8 pieces.
        constexpr size_t READ_PIECE_BYTES = size_t{512} << 10;

        // Bytes [aOffset, aOffset + aSize) of the file; false when it ends sooner or cannot be read.
        bool ReadRange(int aDescriptor, std::byte* aOut, size_t aOffset, size_t aSize)
        {
            // pread takes an explicit offset, so parallel pieces can share one descriptor without
            // a shared file position. EINTR is retried. A return of 0 means the file ended before
            // aSize bytes, which is a failure.
            for (size_t done = 0; done < aSize;)
            {
                const ssize_t got = ::pread(aDescriptor, aOut + done, aSize - done, static_cast<off_t>(aOffset + done));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return false;
                done += static_cast<size_t>(got);
            }
            return true;
        }

        // A large file is read in pieces side by side: copying it out of the page cache is a large part
        // of reading a text file, and the workers' copies also fault its fresh pages in at once.
        bool ReadWhole(int aDescriptor, std::byte* aOut, size_t aSize)
        {
            const size_t pieces = std::min(ParallelThreadCount(), aSize / READ_PIECE_BYTES);
            if (aSize < PARALLEL_READ_BYTES || pieces < 2)
                return ReadRange(aDescriptor, aOut, 0, aSize);
            std::atomic<bool> readOk{true};
            ParallelFor(pieces, 1, [&](size_t aBegin, size_t aEnd) {
                for (size_t piece = aBegin; piece < aEnd; ++piece)
                {
                    // Integer split of the file into pieces, with the remainder going to the later
                    // pieces. A size of 10 in 3 pieces gives [0,3), [3,6) and [6,10).
                    const size_t begin = aSize * piece / pieces;
                    const size_t end = aSize * (piece + 1) / pieces;
                    // A failed piece clears the flag, but the other pieces still finish reading.
                    if (!ReadRange(aDescriptor, aOut + begin, begin, end - begin))
                        readOk.store(false, std::memory_order_relaxed);
                }
            });
            return readOk.load();
        }

        // Parses into a fresh document so a failure leaves the caller's one untouched. Names and text
        // values view aSource, which holds aBytes.
        bool ParseInto(std::span<const std::byte> aBytes, std::shared_ptr<const std::byte[]> aSource, Document& aOut,
                       std::string& aError)
        {
            // A local document, so a parse failure leaves aOut as it was.
            Document parsed;
            parsed.source = std::move(aSource);
            parsed.sourceSize = aBytes.size();
            const bool parsedOk = impl::IsBinaryDocument(aBytes) ? impl::ParseBinaryDocument(aBytes, parsed, aError)
                                                                 : impl::ParseAsciiDocument(aBytes, parsed, aError);
            if (!parsedOk)
                return false;
            // Marks the document as parsed, which Clear checks before resetting myArrays.
            parsed.MarkParsed();
            aOut = std::move(parsed);
            return true;
        }
    }

    // The root's containers allocate from myArena.
    Document::Document() : myArena(MakeArena()), root(myArena.get()) {}

    // The copy gets its own arena and copies the records into it. It shares the source bytes
    // through the shared_ptr, so names and text views in the copy stay valid.
    Document::Document(const Document& aOther)
        : version(aOther.version)
        , isBinary(aOther.isBinary)
        , isBigEndian(aOther.isBigEndian)
        , source(aOther.source)
        , sourceSize(aOther.sourceSize)
        , myArena(MakeArena())
        , root(aOther.root, myArena.get())
    {
    }

    // The root keeps the arena its vectors were made with, so it moves along with that arena.
    Document::Document(Document&& aOther) noexcept = default;

    Document& Document::operator=(const Document& aOther)
    {
        // Builds a copy, then move-assigns it, so the arena and root handling lives in one place.
        if (this != &aOther)
            *this = Document(aOther);
        return *this;
    }

    Document& Document::operator=(Document&& aOther) noexcept
    {
        if (this != &aOther)
        {
            // The old records go before their arena; the new root is made on the arena it came with.
            std::destroy_at(&root);
            myArena = std::move(aOther.myArena);
            std::construct_at(&root, std::move(aOther.root));
            version = aOther.version;
            isBinary = aOther.isBinary;
            isBigEndian = aOther.isBigEndian;
            source = std::move(aOther.source);
            sourceSize = aOther.sourceSize;
            myArrays = std::move(aOther.myArrays);
            // Leaves the moved-from document unmarked, so its Clear does not walk the myArrays
            // that moved here.
            myIsAsParsed = std::exchange(aOther.myIsAsParsed, false);
        }
        return *this;
    }

    Document::~Document() = default;

    // For a parsed document, resets each array property and rebuilds an empty root without
    // destroying the old records. Their memory goes with the arena when the fresh Document is
    // assigned. Otherwise the document is simply replaced.
    void Document::Clear()
    {
        if (myIsAsParsed)
        {
            for (Property* array : myArrays)
                *array = Property();
            // Every record and list is in the arena, which goes whole below: they end unvisited.
            std::construct_at(&root);
        }
        *this = Document();
    }

    bool ParseDocument(std::span<const std::byte> aBytes, Document& aOut, std::string& aError)
    {
        // The document keeps its own copy of the bytes, which its names and texts view.
        const std::shared_ptr<std::byte[]> bytes = std::make_unique_for_overwrite<std::byte[]>(aBytes.size());
        // Empty input skips the memcpy, and the parser receives an empty span.
        if (!aBytes.empty())
            std::memcpy(bytes.get(), aBytes.data(), aBytes.size());
        return ParseInto({bytes.get(), aBytes.size()}, bytes, aOut, aError);
    }

    bool LoadDocument(const std::filesystem::path& aPath, Document& aOut, std::string& aError)
    {
        // Opened without blocking so that a pipe in place of the file is refused rather than waited on;
        // only a regular file is read (a folder opens too, and gives a meaningless size).
        struct OpenFile
        {
            const int descriptor;
            ~OpenFile()
            {
                if (descriptor >= 0)
                    ::close(descriptor);
            }
        } file{::open(aPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
        const int descriptor = file.descriptor;
        // A missing path (ENOENT or ENOTDIR) falls through and is reported as not a regular file.
        // Any other open error is reported as unopenable.
        if (descriptor < 0 && errno != ENOENT && errno != ENOTDIR)
        {
            aError = "Cannot open FBX file \"" + aPath.string() + "\"";
            return false;
        }
        struct stat status {};
        // A failed fstat is reported the same way as a non-regular file, such as a folder or a
        // pipe.
        if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        {
            aError = "FBX file \"" + aPath.string() + "\" is not a regular file";
            return false;
        }
        // Not zero-filled first: the read overwrites every byte. Kept by the document, whose text values view it.
        const size_t size = static_cast<size_t>(status.st_size);
        const std::shared_ptr<std::byte[]> bytes = std::make_unique_for_overwrite<std::byte[]>(size);
        if (!ReadWhole(descriptor, bytes.get(), size))
        {
            aError = "Cannot read FBX file \"" + aPath.string() + "\"";
            return false;
        }
        std::string reason;
        if (!ParseInto({bytes.get(), size}, bytes, aOut, reason))
        {
            // The parser's reason is prefixed with the file name only, not the full path.
            aError = aPath.filename().string() + ": " + reason;
            return false;
        }
        return true;
    }
}
