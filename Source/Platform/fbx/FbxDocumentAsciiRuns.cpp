// Plain runs of ASCII array values, read without the tokenizer: the pieces of every run of a file are
// read straight into their place, side by side, in one pass.
#include "Platform/fbx/FbxDocumentAsciiRuns.h"
#include "Platform/fbx/FbxParallel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <mutex>
#include <numeric>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vela::Fbx::impl
{
    namespace
    {
        // Plain decimal integers short enough not to overflow, read directly; false for anything else.
        bool ReadShortInteger(std::string_view aText, int64_t& aOut)
        {
            const bool negative = !aText.empty() && aText.front() == '-';
            aText.remove_prefix(negative);
            if (aText.empty() || aText.size() > 18)
                return false;
            int64_t value = 0;
            for (const char digit : aText)
            {
                if (digit < '0' || digit > '9')
                    return false;
                value = value * 10 + (digit - '0');
            }
            aOut = negative ? -value : value;
            return true;
        }

        // A decimal's digits as one integer, and the power of ten it is divided by: the digits after the
        // point less the exponent (a negative power multiplies). While the integer is at most 2^53 and the
        // power at most 22 either way, both are exact doubles, so their one division or product is the
        // correctly rounded value, the same that from_chars gives. At most 19 digits are taken, so that the
        // integer cannot have wrapped. False beyond that.
        bool ExactDecimal(uint64_t aDigits, ptrdiff_t aDigitCount, ptrdiff_t aPower, double& aOut)
        {
            static constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            constexpr uint64_t EXACT_LIMIT = uint64_t{1} << 53;
            constexpr ptrdiff_t MAX_POWER = 22;
            if (aDigitCount <= 0 || aDigitCount > 19 || aPower < -MAX_POWER || aPower > MAX_POWER || aDigits > EXACT_LIMIT)
                return false;
            const double digits = static_cast<double>(aDigits);
            aOut = aPower >= 0 ? digits / POWERS_OF_TEN[aPower] : digits * POWERS_OF_TEN[-aPower];
            return true;
        }

        bool IsDigit(char aChar) { return static_cast<unsigned>(aChar - '0') < 10; }

        // An exponent ("e-07", "E+3", at most four digits) at aAt, which it moves past; false, moving
        // nothing, for anything else, which from_chars then reads or refuses with the whole number.
        bool ReadExponent(const char*& aAt, const char* aEnd, ptrdiff_t& aExponent)
        {
            constexpr ptrdiff_t MAX_EXPONENT_DIGITS = 4;
            const char* at = aAt;
            if (at == aEnd || (*at != 'e' && *at != 'E'))
                return false;
            ++at;
            const bool negative = at != aEnd && *at == '-';
            at += at != aEnd && (*at == '-' || *at == '+');
            const char* const digitsStart = at;
            ptrdiff_t exponent = 0;
            for (; at != aEnd && IsDigit(*at) && at - digitsStart < MAX_EXPONENT_DIGITS; ++at)
                exponent = exponent * 10 + (*at - '0');
            if (at == digitsStart)
                return false;
            aExponent = negative ? -exponent : exponent;
            aAt = at;
            return true;
        }

        // Plain decimals ("-12.375", "0.0990169644355774", "-1.07867101917236e-07") read directly (see
        // ExactDecimal); false for anything else (longer numbers, large exponents), which from_chars reads.
        bool ReadShortDecimal(std::string_view aText, double& aOut)
        {
            const bool negative = !aText.empty() && aText.front() == '-';
            aText.remove_prefix(negative);
            const char* at = aText.data();
            const char* const end = at + aText.size();
            uint64_t digits = 0;
            ptrdiff_t digitCount = 0;
            ptrdiff_t fractionDigits = -1;  // -1 until the point
            ptrdiff_t exponent = 0;
            for (; at != end; ++at)
            {
                const char character = *at;
                if (character == '.' && fractionDigits < 0)
                    fractionDigits = 0;
                else if (character >= '0' && character <= '9' && digitCount < 19)
                {
                    digits = digits * 10 + static_cast<uint64_t>(character - '0');
                    ++digitCount;
                    fractionDigits += fractionDigits >= 0;
                }
                else if (ReadExponent(at, end, exponent) && at == end)
                    break;
                else
                    return false;
            }
            double value = 0.0;
            if (!ExactDecimal(digits, digitCount, std::max<ptrdiff_t>(fractionDigits, 0) - exponent, value))
                return false;
            aOut = negative ? -value : value;
            return true;
        }
    }

    bool StartsNumber(char aChar) { return (aChar >= '0' && aChar <= '9') || aChar == '-' || aChar == '+' || aChar == '.'; }

    bool IsIntegerText(std::string_view aText)
    {
        return aText.find_first_of(".eEnN") == std::string_view::npos;
    }

    ArrayNumber ReadArrayNumber(std::string_view aText, bool aIsInteger, int64_t& aInteger, double& aReal)
    {
        if (!aText.empty() && aText.front() == '+')
            aText.remove_prefix(1);
        const char* begin = aText.data();
        const char* end = begin + aText.size();
        if (aIsInteger)
        {
            if (ReadShortInteger(aText, aInteger))
                return ArrayNumber::Integer;
            const auto [stop, error] = std::from_chars(begin, end, aInteger);
            if (error == std::errc() && stop == end)
                return ArrayNumber::Integer;
        }
        if (ReadShortDecimal(aText, aReal))
            return ArrayNumber::Real;
        const auto [stop, error] = std::from_chars(begin, end, aReal);
        return error == std::errc() && stop == end ? ArrayNumber::Real : ArrayNumber::Bad;
    }

    namespace
    {
        // Characters a plain run of array values may hold; anything else (comments, names, strings)
        // leaves the run to the tokenizer.
        constexpr uint8_t RUN_SPACE = 1;
        constexpr uint8_t RUN_DIGIT = 2;
        constexpr uint8_t RUN_NUMBER = 4;  // may appear in a number beyond plain digits and one '.'
        constexpr std::array<uint8_t, 256> RUN_CLASSES = [] {
            std::array<uint8_t, 256> classes{};
            for (const char space : {' ', '\t', '\r', '\n', '\f', '\v'})
                classes[static_cast<uint8_t>(space)] = RUN_SPACE;
            for (char digit = '0'; digit <= '9'; ++digit)
                classes[static_cast<uint8_t>(digit)] = RUN_DIGIT;
            for (const char other : {'.', '-', '+', 'e', 'E'})
                classes[static_cast<uint8_t>(other)] = RUN_NUMBER;
            return classes;
        }();

        // Eight digits at aAt as one number, read together rather than one after another: false when any of
        // the eight is no digit. Exporters write reals with fifteen or more digits after the point.
        bool ReadEightDigits(const char* aAt, uint64_t& aValue)
        {
            if constexpr (std::endian::native != std::endian::little)
                return false;
            constexpr uint64_t ONES = 0x0101010101010101ull;
            constexpr uint64_t HIGH_NIBBLES = ONES * 0xF0;
            uint64_t word = 0;
            std::memcpy(&word, aAt, 8);
            // A digit's high nibble is 3, and adding 6 to it does not carry out of its low nibble.
            if ((word & HIGH_NIBBLES) != ONES * 0x30 || ((word + ONES * 0x06) & HIGH_NIBBLES) != ONES * 0x30)
                return false;
            word -= ONES * '0';
            // Neighbouring digits become pairs, pairs fours, fours the eight; the first byte is the first digit.
            word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFull;
            word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFull;
            aValue = (word * 10000 + (word >> 32)) & 0xFFFFFFFFull;
            return true;
        }

        // Reads the aCount values of "v, v, ..., v" in [aBegin, aEnd) into aOut: values split by commas,
        // blanks around them, a final comma allowed when aLast. Gives exactly what the tokenizer's way gives
        // (reals, or integers when Value is int64_t). RealFound when reading integers meets a real, Refused for
        // anything that way would read otherwise or refuse (which it then does itself, with its message). The
        // character at aEnd must be readable and, when aLast, no digit or '.': the digit loops stop on it or
        // on a comma.
        template <typename Value>
        RunRead ReadValueRun(const char* aBegin, const char* aEnd, bool aLast, Value* aOut, size_t aCount)
        {
            constexpr bool READS_INTEGERS = std::is_same_v<Value, int64_t>;
            Value* const outEnd = aOut + aCount;
            const char* at = aBegin;
            while (true)
            {
                while (RUN_CLASSES[static_cast<uint8_t>(*at)] == RUN_SPACE && at != aEnd)
                    ++at;
                if (at == aEnd)
                    return aOut == outEnd ? RunRead::Whole : RunRead::Refused;
                if (aOut == outEnd)
                    return RunRead::Refused;
                const char* token = at;
                // Plain "-123" and "-12.375" are read while scanning, the way ReadShortInteger and
                // ReadShortDecimal read them; any other number goes through ReadArrayNumber.
                const bool negative = *at == '-';
                at += negative;
                const char* digitsStart = at;
                uint64_t digits = 0;
                for (; IsDigit(*at); ++at)
                    digits = digits * 10 + static_cast<uint64_t>(*at - '0');
                ptrdiff_t fractionDigits = -1;
                const char* digitsEnd = at;
                ptrdiff_t exponent = 0;
                bool scaled = false;  // written with a point or an exponent
                if constexpr (!READS_INTEGERS)
                {
                    if (*at == '.')
                    {
                        const char* fractionStart = ++at;
                        for (uint64_t eight = 0; aEnd - at >= 8 && ReadEightDigits(at, eight); at += 8)
                            digits = digits * 100000000 + eight;
                        for (; IsDigit(*at); ++at)
                            digits = digits * 10 + static_cast<uint64_t>(*at - '0');
                        fractionDigits = at - fractionStart;
                    }
                    digitsEnd = at;
                    scaled = (at != aEnd && ReadExponent(at, aEnd, exponent)) || fractionDigits >= 0;
                }
                const ptrdiff_t digitCount = digitsEnd - digitsStart - (fractionDigits >= 0);
                const bool ended = *at == ',' || RUN_CLASSES[static_cast<uint8_t>(*at)] == RUN_SPACE || at == aEnd;
                if (ended && !scaled && digitCount > 0 && digitCount <= 18)
                {
                    const int64_t value = static_cast<int64_t>(digits);
                    *aOut++ = static_cast<Value>(negative ? -value : value);
                }
                else if (double value = 0.0;
                         ended && scaled && ExactDecimal(digits, digitCount, std::max<ptrdiff_t>(fractionDigits, 0) - exponent, value))
                    *aOut++ = static_cast<Value>(negative ? -value : value);
                else
                {
                    if (!StartsNumber(*token))
                        return RunRead::Refused;
                    while (at != aEnd && *at != ',' && RUN_CLASSES[static_cast<uint8_t>(*at)] != RUN_SPACE)
                    {
                        if (RUN_CLASSES[static_cast<uint8_t>(*at)] == 0)
                            return RunRead::Refused;
                        ++at;
                    }
                    const std::string_view text(token, static_cast<size_t>(at - token));
                    int64_t integer = 0;
                    double real = 0.0;
                    switch (ReadArrayNumber(text, IsIntegerText(text), integer, real))
                    {
                    case ArrayNumber::Integer:
                        *aOut++ = static_cast<Value>(integer);
                        break;
                    case ArrayNumber::Real:
                        if (READS_INTEGERS)
                            return RunRead::RealFound;
                        *aOut++ = static_cast<Value>(real);
                        break;
                    case ArrayNumber::Bad:
                        return RunRead::Refused;
                    }
                }
                if (*at != ',')
                {
                    while (at != aEnd && RUN_CLASSES[static_cast<uint8_t>(*at)] == RUN_SPACE)
                        ++at;
                    if (at == aEnd)
                        return aLast && aOut == outEnd ? RunRead::Whole : RunRead::Refused;
                    if (*at != ',')
                        return RunRead::Refused;
                }
                ++at;
            }
        }

#if defined(__SSE2__)
        // Sixteen bytes at a time: each byte lane counts the commas it meets (a match compares as -1) for
        // at most 255 blocks, then the lanes are summed.
        size_t CountCommasInBlocks(const char*& aAt, const char* aEnd)
        {
            const __m128i commas = _mm_set1_epi8(',');
            size_t count = 0;
            while (aEnd - aAt >= 16)
            {
                const size_t blocks = std::min<size_t>(static_cast<size_t>(aEnd - aAt) / 16, 255);
                __m128i lanes = _mm_setzero_si128();
                for (size_t i = 0; i < blocks; ++i, aAt += 16)
                    lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aAt)), commas));
                const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
                count += static_cast<size_t>(_mm_cvtsi128_si64(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
            }
            return count;
        }
#else
        size_t CountCommasInBlocks(const char*&, const char*) { return 0; }
#endif

        // The bulk in blocks; the rest eight bytes at a time, where a byte of word ^ commas is zero exactly
        // where a comma is.
        size_t CountCommas(const char* aBegin, const char* aEnd)
        {
            constexpr uint64_t ONES = 0x0101010101010101ull;
            constexpr uint64_t COMMAS = ONES * ',';
            constexpr uint64_t LOW_BITS = ONES * 0x7F;
            const char* at = aBegin;
            size_t count = CountCommasInBlocks(at, aEnd);
            for (; aEnd - at >= 8; at += 8)
            {
                uint64_t word = 0;
                std::memcpy(&word, at, 8);
                const uint64_t difference = word ^ COMMAS;
                // The top bit of each byte tells whether that byte of the difference is non-zero.
                const uint64_t nonZero = ((difference & LOW_BITS) + LOW_BITS) | difference;
                const uint64_t commaBits = (~nonZero >> 7) & ONES;
                count += static_cast<size_t>((commaBits * ONES) >> 56);
            }
            for (; at != aEnd; ++at)
                count += *at == ',';
            return count;
        }

        // Values a piece of a run holds when well formed: one before each comma, and one after the last
        // comma of the run's last piece unless only blanks follow it.
        size_t CountValues(const char* aBegin, const char* aEnd, bool aLast)
        {
            size_t count = CountCommas(aBegin, aEnd);
            if (aLast)
            {
                const char* at = aEnd;
                while (at != aBegin && RUN_CLASSES[static_cast<uint8_t>(at[-1])] == RUN_SPACE)
                    --at;
                count += at != aBegin && at[-1] != ',';
            }
            return count;
        }

        // Whether any value of the text is written as a real; with the run's characters only these mark one.
        bool HoldsRealText(const char* aBegin, const char* aEnd)
        {
            const size_t size = static_cast<size_t>(aEnd - aBegin);
            return std::memchr(aBegin, '.', size) || std::memchr(aBegin, 'e', size) || std::memchr(aBegin, 'E', size);
        }

        // Pieces are cut a few per thread, so that runs of unequal length share out evenly, but not so
        // small that cutting and counting them costs more than it spreads.
        constexpr size_t PIECES_PER_THREAD = 4;
        constexpr size_t MIN_PIECE_BYTES = size_t{16} << 10;
        constexpr size_t MAX_PIECE_BYTES = size_t{256} << 10;
        // Below this many bytes of runs in a file, waking the workers costs more than reading the pieces
        // on the calling thread alone.
        constexpr size_t PARALLEL_READ_BYTES = size_t{64} << 10;
        // A run's type is guessed from its start (a real shows early in a run of reals) so that its
        // array can be reserved as the walk meets it; counting then tells for sure.
        constexpr size_t GUESS_BYTES = 4096;
    }

    struct ValueRuns::Run
    {
        std::string_view text;
        Property* target = nullptr;
        bool holdsReals = false;  // guessed from its start, until a pass finds reals further on
        bool retyped = false;     // a pass found reals in a run guessed whole
        bool outgrown = false;    // a pass found more values than were reserved
        std::vector<int64_t> integers;
        std::vector<double> reals;
        size_t firstPiece = 0;
        size_t pieceCount = 0;
    };

    struct ValueRuns::Piece
    {
        size_t run = 0;
        const char* begin = nullptr;
        const char* end = nullptr;
        bool last = false;  // the run's last piece, whose last value needs no comma
    };

    // What the threads reading pieces share: each piece's count once known (plus one, so that zero means
    // not yet), a lock per run for growing its array, and whether every piece read.
    struct ValueRuns::Pass
    {
        Pass(size_t aRunCount, size_t aPieceCount) : counts(aPieceCount), locks(aRunCount) {}

        std::vector<std::atomic<size_t>> counts;
        std::vector<std::mutex> locks;
        std::atomic<bool> readOk{true};
    };

    ValueRuns::ValueRuns() = default;
    ValueRuns::~ValueRuns() = default;

    void ValueRuns::Add(std::string_view aRun, size_t aCountHint, Property& aTarget)
    {
        Run& run = myRuns.emplace_back();
        run.text = aRun;
        run.target = &aTarget;
        run.holdsReals = HoldsRealText(aRun.data(), aRun.data() + std::min(aRun.size(), GUESS_BYTES));
        // Every value but the last takes a comma besides its digit: a larger count claimed is no count.
        const size_t reserved = std::min(aCountHint, aRun.size() / 2 + 1);
        if (run.holdsReals)
            run.reals.reserve(reserved);
        else
            run.integers.reserve(reserved);
    }

    // One pass reads every piece in place. A run whose type or count was guessed wrong is then made room
    // for again, by this thread, and read once more; a count too small can leave a real unseen until then.
    bool ValueRuns::ReadAll()
    {
        size_t totalBytes = 0;
        for (const Run& run : myRuns)
            totalBytes += run.text.size();
        const size_t threads = ParallelThreadCount();
        const size_t pieceBytes = threads == 1 ? std::numeric_limits<size_t>::max()
                                               : std::clamp(totalBytes / (threads * PIECES_PER_THREAD), MIN_PIECE_BYTES, MAX_PIECE_BYTES);
        myPieces.clear();
        for (size_t run = 0; run < myRuns.size(); ++run)
            CutIntoPieces(run, pieceBytes);

        Pass pass(myRuns.size(), myPieces.size());
        std::vector<size_t> runs(myRuns.size());
        std::iota(runs.begin(), runs.end(), size_t{0});
        while (!runs.empty())
        {
            if (!ReadPieces(runs, pass))
                return false;
            runs.clear();
            for (size_t run = 0; run < myRuns.size(); ++run)
            {
                if (myRuns[run].retyped || myRuns[run].outgrown)
                {
                    MakeRoom(myRuns[run], pass);
                    runs.push_back(run);
                }
            }
        }

        for (Run& run : myRuns)
        {
            if (run.holdsReals)
                *run.target = Property(Property::Type::Float64Array, std::in_place_type<std::vector<double>>, std::move(run.reals));
            else
                *run.target = Property(Property::Type::Int64Array, std::in_place_type<std::vector<int64_t>>, std::move(run.integers));
        }
        return true;
    }

    // Cuts just after commas, so that every piece but the last ends in one.
    void ValueRuns::CutIntoPieces(size_t aRun, size_t aPieceBytes)
    {
        Run& run = myRuns[aRun];
        const char* const begin = run.text.data();
        const char* const end = begin + run.text.size();
        const size_t pieceCount = std::max<size_t>(1, run.text.size() / aPieceBytes);
        run.firstPiece = myPieces.size();
        const char* pieceBegin = begin;
        for (size_t i = 1; i < pieceCount; ++i)
        {
            const char* from = std::max(pieceBegin, begin + run.text.size() * i / pieceCount);
            const void* comma = std::memchr(from, ',', static_cast<size_t>(end - from));
            if (!comma)
                break;
            const char* const cut = static_cast<const char*>(comma) + 1;
            myPieces.push_back({aRun, pieceBegin, cut});
            pieceBegin = cut;
        }
        myPieces.push_back({aRun, pieceBegin, end, true});
        run.pieceCount = myPieces.size() - run.firstPiece;
    }

    // The pieces of someRuns taken in turn, the first of each run, then the second, and so on: threads
    // starting together then mostly work on different runs, and each run is read front to back.
    bool ValueRuns::ReadPieces(const std::vector<size_t>& someRuns, Pass& aPass)
    {
        std::vector<size_t> order;
        size_t bytes = 0;
        for (const size_t run : someRuns)
            bytes += myRuns[run].text.size();
        for (size_t turn = 0, added = 1; added > 0; ++turn)
        {
            added = 0;
            for (const size_t run : someRuns)
            {
                if (turn < myRuns[run].pieceCount)
                {
                    order.push_back(myRuns[run].firstPiece + turn);
                    ++added;
                }
            }
        }
        if (bytes < PARALLEL_READ_BYTES)
        {
            for (const size_t piece : order)
                ReadPiece(piece, aPass);
        }
        else
        {
            ParallelFor(order.size(), 1, [&](size_t aBegin, size_t aEnd) {
                for (size_t i = aBegin; i < aEnd; ++i)
                    ReadPiece(order[i], aPass);
            });
        }
        return aPass.readOk.load();
    }

    // A piece's count, counted here when no thread has yet: counting is quick beside reading, so a thread
    // that needs an earlier piece's count never waits for the thread reading it.
    size_t ValueRuns::CountOf(size_t aPiece, Pass& aPass) const
    {
        const size_t known = aPass.counts[aPiece].load(std::memory_order_relaxed);
        if (known > 0)
            return known - 1;
        const Piece& piece = myPieces[aPiece];
        const size_t count = CountValues(piece.begin, piece.end, piece.last);
        aPass.counts[aPiece].store(count + 1, std::memory_order_relaxed);
        return count;
    }

    void ValueRuns::ReadPiece(size_t aPiece, Pass& aPass)
    {
        const Piece& piece = myPieces[aPiece];
        Run& run = myRuns[piece.run];
        size_t offset = 0;
        for (size_t earlier = run.firstPiece; earlier < aPiece; ++earlier)
            offset += CountOf(earlier, aPass);
        const size_t count = CountOf(aPiece, aPass);

        std::unique_lock lock(aPass.locks[piece.run]);
        if (run.retyped || run.outgrown)
            return;
        const RunRead read = run.holdsReals ? ReadInPlace(run.reals, lock, run, piece, offset, count)
                                            : ReadInPlace(run.integers, lock, run, piece, offset, count);
        if (read == RunRead::RealFound)
        {
            lock.lock();  // given up for the read, which only a piece with room makes
            run.retyped = true;
        }
        else if (read == RunRead::Refused)
            aPass.readOk.store(false, std::memory_order_relaxed);
    }

    // The array grows (within its reservation, so never moving) to hold the piece, clearing what lies
    // between, this piece's place mostly, so that the thread that reads the values is the one that cleared
    // their memory; then the piece is read without the lock.
    template <typename Value>
    RunRead ValueRuns::ReadInPlace(std::vector<Value>& someValues, std::unique_lock<std::mutex>& aLock, Run& aRun,
                                   const Piece& aPiece, size_t aOffset, size_t aCount)
    {
        const size_t end = aOffset + aCount;
        if (end > someValues.capacity())
        {
            aRun.outgrown = true;
            return RunRead::Whole;  // read again once the run has room
        }
        if (someValues.size() < end)
            someValues.resize(end);
        Value* const out = someValues.data() + aOffset;
        aLock.unlock();
        return ReadValueRun(aPiece.begin, aPiece.end, aPiece.last, out, aCount);
    }

    // On the calling thread, which allocates a document's arrays as it is the one that frees them.
    void ValueRuns::MakeRoom(Run& aRun, Pass& aPass)
    {
        size_t count = 0;
        for (size_t piece = aRun.firstPiece; piece < aRun.firstPiece + aRun.pieceCount; ++piece)
            count += CountOf(piece, aPass);
        aRun.holdsReals = aRun.holdsReals || aRun.retyped;
        aRun.retyped = false;
        aRun.outgrown = false;
        aRun.integers = {};
        aRun.reals = {};
        if (aRun.holdsReals)
            aRun.reals.reserve(count);
        else
            aRun.integers.reserve(count);
    }
}
