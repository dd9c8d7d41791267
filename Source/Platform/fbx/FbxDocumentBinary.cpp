// Binary FBX: a 27-byte header, then nested node records addressed by absolute end offsets.
#include "Platform/fbx/FbxDocumentParsers.h"
#include "Platform/fbx/FbxParallel.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <type_traits>

namespace Vela::Fbx::impl
{
    namespace
    {
        constexpr char MAGIC[] = "Kaydara FBX Binary  ";  // 20 characters, then NUL and 0x1A
        constexpr size_t HEADER_SIZE = 27;
        constexpr uint32_t WIDE_OFFSETS_VERSION = 7500;
        // Deflate cannot expand data by more than about 1032:1; a larger claimed size is a damaged file.
        constexpr uint64_t MAX_INFLATE_RATIO = 1032;
        constexpr uint64_t MAX_ARRAY_BYTES = uint64_t{1} << 31;
        // Below this much inflated data in a file, waking the worker threads costs more than it saves.
        constexpr uint64_t PARALLEL_INFLATE_BYTES = uint64_t{1} << 20;

        // Compressed arrays point at their Property while the tree still grows; that holds because a
        // record's property list is reserved up front and records move (never copy) when their list grows.
        static_assert(std::is_nothrow_move_constructible_v<Record>);

        template <typename T>
        T SwapBytes(T aValue)
        {
            if constexpr (sizeof(T) == 1)
                return aValue;
            else
            {
                using Bits = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
                Bits bits;
                std::memcpy(&bits, &aValue, sizeof(T));
                if constexpr (sizeof(T) == 2)
                    bits = __builtin_bswap16(bits);
                else if constexpr (sizeof(T) == 4)
                    bits = __builtin_bswap32(bits);
                else
                    bits = __builtin_bswap64(bits);
                T swapped;
                std::memcpy(&swapped, &bits, sizeof(T));
                return swapped;
            }
        }

        // Array elements stored big-endian, to the host's order.
        template <typename Element>
        void SwapAllBytes(std::vector<Element>& someElements)
        {
            for (Element& element : someElements)
                element = SwapBytes(element);
        }

        struct DecompressorDeleter
        {
            void operator()(libdeflate_decompressor* aDecompressor) const { libdeflate_free_decompressor(aDecompressor); }
        };
        using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorDeleter>;

        Decompressor MakeDecompressor()
        {
            Decompressor decompressor(libdeflate_alloc_decompressor());
            if (!decompressor)
                throw std::bad_alloc();
            return decompressor;
        }

        // A compressed array met during the walk; it is inflated once the walk is done, so that the
        // arrays of a file can inflate side by side.
        struct PendingArray
        {
            Property* target;
            Property::Type type;
            const uint8_t* source;
            size_t sourceBytes;
            uint32_t count;
            size_t start;  // where its property begins, for the error message
            // Its elements' memory, taken by the thread that parses (and later frees) the document: arrays
            // allocated on workers would leave their freed memory in the workers' heaps for the rest of the
            // import, beside the scene and meshes made from them.
            Property::Value elements;
        };

        // Exactly the promised number of bytes, the stream ending there, its checksum verified.
        bool Inflate(libdeflate_decompressor& aDecompressor, const uint8_t* aSource, size_t aSourceBytes, void* aTarget,
                     size_t aTargetBytes)
        {
            return libdeflate_zlib_decompress(&aDecompressor, aSource, aSourceBytes, aTarget, aTargetBytes, nullptr) ==
                   LIBDEFLATE_SUCCESS;
        }

        template <typename Element>
        void ReserveArray(PendingArray& aArray)
        {
            std::vector<Element>& elements = aArray.elements.emplace<std::vector<Element>>();
            elements.reserve(aArray.count);
        }

        void ReservePending(PendingArray& aArray)
        {
            switch (aArray.type)
            {
            case Property::Type::Int32Array: return ReserveArray<int32_t>(aArray);
            case Property::Type::Int64Array: return ReserveArray<int64_t>(aArray);
            case Property::Type::Float32Array: return ReserveArray<float>(aArray);
            case Property::Type::Float64Array: return ReserveArray<double>(aArray);
            default: return ReserveArray<uint8_t>(aArray);
            }
        }

        template <typename Element>
        bool InflateArray(libdeflate_decompressor& aDecompressor, PendingArray& aArray, bool aBigEndian)
        {
            std::vector<Element>& elements = std::get<std::vector<Element>>(aArray.elements);
            elements.resize(aArray.count);  // within the reserved memory
            if (!Inflate(aDecompressor, aArray.source, aArray.sourceBytes, elements.data(), elements.size() * sizeof(Element)))
                return false;
            if (aBigEndian)
                SwapAllBytes(elements);
            *aArray.target = Property(aArray.type, std::move(elements));
            return true;
        }

        bool InflatePending(libdeflate_decompressor& aDecompressor, PendingArray& aArray, bool aBigEndian)
        {
            switch (aArray.type)
            {
            case Property::Type::Int32Array:
                return InflateArray<int32_t>(aDecompressor, aArray, aBigEndian);
            case Property::Type::Int64Array:
                return InflateArray<int64_t>(aDecompressor, aArray, aBigEndian);
            case Property::Type::Float32Array:
                return InflateArray<float>(aDecompressor, aArray, aBigEndian);
            case Property::Type::Float64Array:
                return InflateArray<double>(aDecompressor, aArray, aBigEndian);
            default:
                return InflateArray<uint8_t>(aDecompressor, aArray, aBigEndian);
            }
        }

        // The file's byte order and offset width are fixed per file, so the walk is made once for each
        // of the four kinds: the checks on them leave the loop that runs once per record and value.
        template <bool IS_BIG_ENDIAN, bool HAS_WIDE_OFFSETS>
        class BinaryParser
        {
        public:
            BinaryParser(std::span<const std::byte> aBytes, Document& aDocument, std::string& aError)
                : myDocument(aDocument)
                , myData(reinterpret_cast<const uint8_t*>(aBytes.data()))
                , mySize(aBytes.size())
                , myError(aError)
            {
            }

            bool ParseTopLevel(Record& aRoot)
            {
                const uint8_t* position = myData + HEADER_SIZE;
                const bool walked = ParseRecordList(position, myData + mySize, aRoot, 0);
                // Every pending array lies before wherever the walk stopped, so a damaged one is the earlier error.
                const size_t damaged = InflateAll();
                if (damaged < myPending.size())
                    return Fail("Compressed array is damaged", myPending[damaged].start);
                return walked;
            }

        private:
            static constexpr size_t OFFSET_BYTES = HAS_WIDE_OFFSETS ? 8 : 4;
            // End offset, property count, property list length, name length.
            static constexpr size_t RECORD_HEADER_BYTES = 3 * OFFSET_BYTES + 1;
            static constexpr size_t ARRAY_HEADER_BYTES = 12;

            // Out of line, as are the arrays, so that the walk's loops stay small.
            [[gnu::noinline, gnu::cold]] bool Fail(const char* aWhat, size_t aPosition)
            {
                myError = std::string(aWhat) + " at byte " + std::to_string(aPosition);
                return false;
            }

            bool Fail(const char* aWhat, const uint8_t* aPosition) { return Fail(aWhat, static_cast<size_t>(aPosition - myData)); }

            // The caller has checked that sizeof(T) bytes remain.
            template <typename T>
            static T Load(const uint8_t* aAt)
            {
                T value;
                std::memcpy(&value, aAt, sizeof(T));
                if constexpr (IS_BIG_ENDIAN)
                    value = SwapBytes(value);
                return value;
            }

            static uint64_t LoadOffset(const uint8_t* aAt)
            {
                if constexpr (HAS_WIDE_OFFSETS)
                    return Load<uint64_t>(aAt);
                else
                    return Load<uint32_t>(aAt);
            }

            // How many records the list from aPosition holds, by hopping over their end offsets; stops early
            // at anything odd, which the walk itself then reports. Lets the walk reserve the list once.
            size_t CountRecords(const uint8_t* aPosition, const uint8_t* aEnd) const
            {
                size_t count = 0;
                while (static_cast<size_t>(aEnd - aPosition) >= OFFSET_BYTES)
                {
                    const uint64_t endOffset = LoadOffset(aPosition);
                    const size_t reached = static_cast<size_t>(aPosition - myData) + OFFSET_BYTES;
                    if (endOffset <= reached || endOffset > static_cast<size_t>(aEnd - myData))
                        break;
                    ++count;
                    aPosition = myData + endOffset;
                }
                return count;
            }

            // Records up to aEnd or a null record; aPosition ends just past the list.
            bool ParseRecordList(const uint8_t*& aPosition, const uint8_t* aEnd, Record& aParent, size_t aDepth)
            {
                aParent.children.reserve(CountRecords(aPosition, aEnd));
                const uint8_t* position = aPosition;
                // A record's children may also simply run up to its end offset.
                while (position != aEnd)
                {
                    const uint8_t* const recordStart = position;
                    if (static_cast<size_t>(aEnd - position) < RECORD_HEADER_BYTES)
                        return Fail("Truncated record header", recordStart);
                    const uint64_t endOffset = LoadOffset(position);
                    const uint64_t propertyCount = LoadOffset(position + OFFSET_BYTES);
                    const uint64_t propertyBytes = LoadOffset(position + 2 * OFFSET_BYTES);
                    const uint8_t nameLength = position[3 * OFFSET_BYTES];
                    position += RECORD_HEADER_BYTES;

                    if ((endOffset | propertyCount | propertyBytes | nameLength) == 0)
                    {
                        aPosition = position;
                        return true;
                    }

                    const size_t reached = static_cast<size_t>(position - myData);
                    if (endOffset > static_cast<size_t>(aEnd - myData) || endOffset <= reached)
                        return Fail("Record end offset out of range", recordStart);
                    const uint8_t* const recordEnd = myData + endOffset;
                    if (static_cast<size_t>(recordEnd - position) < nameLength)
                        return Fail("Record name runs past its record", recordStart);

                    Record& record = aParent.children.emplace_back();
                    record.name = std::string_view(reinterpret_cast<const char*>(position), nameLength);
                    position += nameLength;

                    if (propertyBytes > static_cast<size_t>(recordEnd - position))
                        return Fail("Property list runs past its record", recordStart);
                    const uint8_t* const propertiesEnd = position + propertyBytes;
                    // Every property takes at least one byte, so this also bounds the reservation.
                    if (propertyCount > propertyBytes)
                        return Fail("Property count larger than the property list", recordStart);
                    record.properties.reserve(static_cast<size_t>(propertyCount));
                    for (uint64_t i = 0; i < propertyCount; ++i)
                    {
                        if (!ParseProperty(position, propertiesEnd, record.properties))
                            return false;
                    }
                    if (position != propertiesEnd)
                        return Fail("Property list length does not match its contents", recordStart);

                    if (position != recordEnd)
                    {
                        if (aDepth + 1 >= MAX_RECORD_DEPTH)
                            return Fail("Records nested too deeply", recordStart);
                        if (!ParseRecordList(position, recordEnd, record, aDepth + 1))
                            return false;
                    }
                    position = recordEnd;
                }
                aPosition = position;
                return true;
            }

            // Inlined into the record walk, as is everything it calls on its common paths.
            [[gnu::always_inline]] bool ParseProperty(const uint8_t*& aPosition, const uint8_t* aEnd,
                                                      std::pmr::vector<Property>& someProperties)
            {
                const uint8_t* const start = aPosition;
                const size_t left = static_cast<size_t>(aEnd - start);
                if (left == 0)
                    return Fail("Truncated property", start);
                const uint8_t* const value = start + 1;
                const char code = static_cast<char>(*start);
                // Two values in three are strings (names, classes, property names), most others doubles: tested
                // one by one ahead of the switch, they are predicted far better than its single indirect jump.
                if (code == 'S' || code == 'R') [[likely]]
                {
                    if (left < 1 + sizeof(uint32_t))
                        return Fail("String property runs past its record", start);
                    const uint32_t length = Load<uint32_t>(value);
                    if (left - 1 - sizeof(uint32_t) < length)
                        return Fail("String property runs past its record", start);
                    const std::string_view text(reinterpret_cast<const char*>(value + sizeof(uint32_t)), length);
                    aPosition = value + sizeof(uint32_t) + length;
                    const Property::Type type = code == 'S' ? Property::Type::String : Property::Type::Raw;
                    someProperties.emplace_back(type, std::in_place_type<std::string_view>, text);
                    return true;
                }
                // One construction per kind of held value, so that each is inlined here.
                if (code == 'D' || code == 'F')
                {
                    const bool wide = code == 'D';
                    if (left < (wide ? 1 + sizeof(double) : 1 + sizeof(float)))
                        return Fail("Truncated property", start);
                    const double real = wide ? Load<double>(value) : static_cast<double>(Load<float>(value));
                    aPosition = value + (wide ? sizeof(double) : sizeof(float));
                    someProperties.emplace_back(wide ? Property::Type::Float64 : Property::Type::Float32, std::in_place_type<double>, real);
                    return true;
                }
                ScalarInteger integer;
                bool whole = false;  // all of the value's bytes are in the record
                switch (code)
                {
                case 'C':
                    whole = ReadInteger<uint8_t, Property::Type::Bool>(value, left, integer);
                    break;
                case 'Y':
                    whole = ReadInteger<int16_t, Property::Type::Int16>(value, left, integer);
                    break;
                case 'I':
                    whole = ReadInteger<int32_t, Property::Type::Int32>(value, left, integer);
                    break;
                case 'L':
                    whole = ReadInteger<int64_t, Property::Type::Int64>(value, left, integer);
                    break;
                case 'b':
                case 'c':  // byte arrays (image data) written by some exporters
                    return ReadArray<uint8_t, Property::Type::BoolArray>(aPosition, aEnd, someProperties);
                case 'i':
                    return ReadArray<int32_t, Property::Type::Int32Array>(aPosition, aEnd, someProperties);
                case 'l':
                    return ReadArray<int64_t, Property::Type::Int64Array>(aPosition, aEnd, someProperties);
                case 'f':
                    return ReadArray<float, Property::Type::Float32Array>(aPosition, aEnd, someProperties);
                case 'd':
                    return ReadArray<double, Property::Type::Float64Array>(aPosition, aEnd, someProperties);
                default:
                    return Fail("Unknown property type", start);
                }
                if (!whole)
                    return Fail("Truncated property", start);
                aPosition = value + integer.size;
                someProperties.emplace_back(integer.type, std::in_place_type<int64_t>, integer.value);
                return true;
            }

            struct ScalarInteger
            {
                int64_t value = 0;
                Property::Type type = Property::Type::Int64;
                size_t size = 0;  // bytes in the file
            };

            // aLeft counts the type code too.
            template <typename Stored, Property::Type TYPE>
            [[gnu::always_inline]] static bool ReadInteger(const uint8_t* aValue, size_t aLeft, ScalarInteger& aOut)
            {
                if (aLeft < 1 + sizeof(Stored))
                    return false;
                aOut = {static_cast<int64_t>(Load<Stored>(aValue)), TYPE, sizeof(Stored)};
                return true;
            }

            template <typename Element, Property::Type TYPE>
            [[gnu::noinline]] bool ReadArray(const uint8_t*& aPosition, const uint8_t* aEnd, std::pmr::vector<Property>& someProperties)
            {
                const uint8_t* const start = aPosition;
                if (static_cast<size_t>(aEnd - start) < 1 + ARRAY_HEADER_BYTES)
                    return Fail("Truncated array header", start);
                const uint32_t count = Load<uint32_t>(start + 1);
                const uint32_t encoding = Load<uint32_t>(start + 5);
                const uint32_t storedBytes = Load<uint32_t>(start + 9);
                const uint8_t* const data = start + 1 + ARRAY_HEADER_BYTES;
                if (storedBytes > static_cast<size_t>(aEnd - data))
                    return Fail("Array data runs past its record", start);
                const uint64_t byteCount = uint64_t{count} * sizeof(Element);
                if (byteCount > MAX_ARRAY_BYTES)
                    return Fail("Array too large", start);

                if (encoding == 1)
                {
                    if (byteCount > uint64_t{storedBytes} * MAX_INFLATE_RATIO + 64)
                        return Fail("Compressed array claims an impossible size", start);
                    Property& pending = someProperties.emplace_back(TYPE, std::in_place_type<std::vector<Element>>);
                    myDocument.NoteArray(pending);
                    myPending.push_back({&pending, TYPE, data, storedBytes, count, static_cast<size_t>(start - myData), {}});
                    myPendingBytes += byteCount;
                    aPosition = data + storedBytes;
                    return true;
                }
                if (encoding != 0)
                    return Fail("Unknown array encoding", start);
                if (byteCount != storedBytes)
                    return Fail("Array length does not match its element count", start);
                std::vector<Element> elements(count);
                if (count > 0)
                    std::memcpy(elements.data(), data, storedBytes);
                if constexpr (IS_BIG_ENDIAN)
                    SwapAllBytes(elements);
                aPosition = data + storedBytes;
                myDocument.NoteArray(someProperties.emplace_back(TYPE, std::in_place_type<std::vector<Element>>, std::move(elements)));
                return true;
            }

            // Inflates every pending array; returns the index of the first damaged one in file order, or the
            // count when none is.
            size_t InflateAll()
            {
                for (PendingArray& pending : myPending)
                    ReservePending(pending);
                if (myPendingBytes < PARALLEL_INFLATE_BYTES || myPending.size() < 2)
                {
                    if (myPending.empty())
                        return 0;
                    Decompressor decompressor = MakeDecompressor();
                    for (size_t index = 0; index < myPending.size(); ++index)
                    {
                        // Arrays after a damaged one are never looked at: the file is refused anyway.
                        if (!InflatePending(*decompressor, myPending[index], IS_BIG_ENDIAN))
                            return index;
                    }
                    return myPending.size();
                }

                std::atomic<size_t> firstDamaged{myPending.size()};
                const auto inflateRange = [&](const size_t* aBegin, const size_t* aEnd)
                {
                    Decompressor decompressor = MakeDecompressor();
                    for (const size_t* index = aBegin; index != aEnd; ++index)
                    {
                        if (*index > firstDamaged.load(std::memory_order_relaxed))
                            continue;
                        if (!InflatePending(*decompressor, myPending[*index], IS_BIG_ENDIAN))
                        {
                            size_t known = firstDamaged.load(std::memory_order_relaxed);
                            while (*index < known && !firstDamaged.compare_exchange_weak(known, *index))
                            {
                            }
                        }
                    }
                };
                // Slowest first, so that no slow array starts last and holds up the others. Inflating
                // takes time by the symbols decoded, which the compressed size follows: a long run of
                // repeats inflates to many bytes from a few symbols.
                std::vector<size_t> order(myPending.size());
                std::iota(order.begin(), order.end(), size_t{0});
                std::stable_sort(order.begin(), order.end(), [&](size_t aLeft, size_t aRight)
                                 { return myPending[aLeft].sourceBytes > myPending[aRight].sourceBytes; });
                ParallelFor(order.size(), 1, [&](size_t aBegin, size_t aEnd)
                            { inflateRange(order.data() + aBegin, order.data() + aEnd); });
                return firstDamaged.load();
            }

            Document& myDocument;
            const uint8_t* myData;
            size_t mySize;
            std::string& myError;
            std::vector<PendingArray> myPending;
            uint64_t myPendingBytes = 0;
        };

        template <bool IS_BIG_ENDIAN, bool HAS_WIDE_OFFSETS>
        bool ParseRecords(std::span<const std::byte> aBytes, Document& aOut, std::string& aError)
        {
            BinaryParser<IS_BIG_ENDIAN, HAS_WIDE_OFFSETS> parser(aBytes, aOut, aError);
            return parser.ParseTopLevel(aOut.root);
        }
    }

    bool IsBinaryDocument(std::span<const std::byte> aBytes)
    {
        return aBytes.size() >= sizeof(MAGIC) && std::memcmp(aBytes.data(), MAGIC, sizeof(MAGIC)) == 0;
    }

    bool ParseBinaryDocument(std::span<const std::byte> aBytes, Document& aOut, std::string& aError)
    {
        if (aBytes.size() < HEADER_SIZE)
        {
            aError = "Binary FBX header is truncated";
            return false;
        }
        const auto* header = reinterpret_cast<const uint8_t*>(aBytes.data());
        const bool bigEndian = header[22] != 0;
        uint32_t version = 0;
        std::memcpy(&version, header + 23, sizeof(version));
        if (bigEndian)
            version = SwapBytes(version);
        if (version < MIN_VERSION || version > MAX_VERSION)
        {
            aError = "Unsupported FBX version " + std::to_string(version) + " (only FBX 7.x is read)";
            return false;
        }

        aOut.version = version;
        aOut.isBinary = true;
        aOut.isBigEndian = bigEndian;
        const bool wideOffsets = version >= WIDE_OFFSETS_VERSION;
        if (bigEndian)
            return wideOffsets ? ParseRecords<true, true>(aBytes, aOut, aError) : ParseRecords<true, false>(aBytes, aOut, aError);
        return wideOffsets ? ParseRecords<false, true>(aBytes, aOut, aError) : ParseRecords<false, false>(aBytes, aOut, aError);
    }
}
