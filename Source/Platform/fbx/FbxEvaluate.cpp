#include "Platform/fbx/FbxScene.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <vector>

namespace Vela::Fbx
{
    namespace
    {
        // Bezier segment with the curve's slopes and weights; with the default weights (1/3) time
        // runs linearly along the segment and this is plain Hermite interpolation.
        double EvaluateCubic(const AnimCurve::Key& aLeft, const AnimCurve::Key& aRight, double aFraction)
        {
            const double duration = static_cast<double>(aRight.time - aLeft.time) / static_cast<double>(Time::TICKS_PER_SECOND);
            const double w0 = aLeft.rightWeight;
            const double w1 = aLeft.nextLeftWeight;
            const double p1 = aLeft.value + aLeft.rightSlope * w0 * duration;
            const double p2 = aRight.value - aLeft.nextLeftSlope * w1 * duration;

            double u = aFraction;
            if (std::abs(w0 - 1.0 / 3.0) > 1e-6 || std::abs(w1 - 1.0 / 3.0) > 1e-6)
            {
                // Time along the segment is itself a cubic in u (monotonic for weights in [0, 1]).
                double low = 0.0, high = 1.0;
                for (int iteration = 0; iteration < 48; ++iteration)
                {
                    u = 0.5 * (low + high);
                    const double inverse = 1.0 - u;
                    const double x = 3.0 * inverse * inverse * u * w0 + 3.0 * inverse * u * u * (1.0 - w1) + u * u * u;
                    (x < aFraction ? low : high) = u;
                }
                u = 0.5 * (low + high);
            }
            const double inverse = 1.0 - u;
            return inverse * inverse * inverse * aLeft.value + 3.0 * inverse * inverse * u * p1 + 3.0 * inverse * u * u * p2 +
                   u * u * u * aRight.value;
        }

        const char* const CHANNEL_NAMES[3] = {"X", "Y", "Z"};

        // The first channel named for aAxis, or -1.
        int32_t FindChannel(const AnimCurveNode* aCurveNode, int aAxis)
        {
            if (!aCurveNode)
                return -1;
            for (int i = 0; i < aCurveNode->GetChannelsCount(); ++i)
                if (aCurveNode->GetChannelName(i) == CHANNEL_NAMES[aAxis])
                    return i;
            return -1;
        }

        Vector4 ApplyChannels(const AnimCurveNode* aCurveNode, const int32_t someChannels[3], Vector4 aValue, Time aTime)
        {
            if (!aCurveNode)
                return aValue;
            for (int axis = 0; axis < 3; ++axis)
            {
                const int channel = someChannels[axis];
                if (channel < 0)
                    continue;
                const AnimCurve* curve = aCurveNode->GetCurve(channel);
                aValue[axis] = curve ? curve->Evaluate(aTime) : aCurveNode->GetChannelValue(channel);
            }
            return aValue;
        }

        Vector4 ApplyCurveNode(const AnimCurveNode* aCurveNode, Vector4 aValue, Time aTime)
        {
            const int32_t channels[3] = {FindChannel(aCurveNode, 0), FindChannel(aCurveNode, 1), FindChannel(aCurveNode, 2)};
            return ApplyChannels(aCurveNode, channels, aValue, aTime);
        }
    }

    // Evaluated transforms (file space) of one scene generation at one time, kept per thread: sampling
    // a clip asks for every bone's local and global in turn, and those share their ancestors' work.
    // Moving to another time drops those of animated nodes; moving to another scene, or a conversion
    // of the scene, starts afresh.
    class EvaluationCache
    {
    public:
        // This thread's cache, set to aNode's scene at aTime; null when the node has no place in it.
        static EvaluationCache* For(const Node& aNode, Time aTime)
        {
            const Scene* scene = aNode.GetScene();
            if (!scene || scene->myGeneration == 0 || aNode.myEvaluationSlot >= scene->myEvaluationSlots)
                return nullptr;
            thread_local EvaluationCache cache;
            if (cache.myGeneration != scene->myGeneration)
            {
                const size_t slots = scene->myEvaluationSlots;
                if (cache.myEntries.capacity() > 2 * slots + 256)
                    std::vector<Entry>().swap(cache.myEntries);  // do not keep a huge scene's worth around
                cache.myEntries.resize(slots);
                cache.myGeneration = scene->myGeneration;
                cache.myTime = aTime.Get();
                cache.myGenerationStamp = ++cache.myStamp;
                cache.ReadConversion(*scene);
            }
            else if (cache.myTime != aTime.Get())
            {
                cache.myTime = aTime.Get();
                ++cache.myStamp;
            }
            return &cache;
        }

        const AMatrix& Local(const Node& aNode)
        {
            Entry& entry = myEntries[aNode.myEvaluationSlot];
            if (!IsCurrent(entry.localStamp, aNode))
            {
                entry.local = aNode.ComputeLocal(Time(myTime));
                entry.localStamp = myStamp;
            }
            return entry.local;
        }

        const AMatrix& Global(const Node& aNode) { return Placed(aNode).global; }

        // aNode's placement (Node::Place) at the current time.
        const Node::Placement& Placed(const Node& aNode)
        {
            Entry& wanted = myEntries[aNode.myEvaluationSlot];
            if (IsCurrent(wanted.globalStamp, aNode))
                return wanted.placed;
            // Up to the first ancestor already known (or the top), then back down, without recursion.
            myChain.clear();
            const Node* known = &aNode;
            for (; known && known->myEvaluationSlot < myEntries.size(); known = known->myParent)
            {
                if (IsCurrent(myEntries[known->myEvaluationSlot].globalStamp, *known))
                    break;
                myChain.push_back(known);
            }
            Node::Placement outside;  // an ancestor outside the numbering (not expected) is worked out uncached
            const Node::Placement* parent = nullptr;
            if (known && known->myEvaluationSlot < myEntries.size())
                parent = &myEntries[known->myEvaluationSlot].placed;
            else if (known)
            {
                outside = known->ComputePlacement(Time(myTime));
                parent = &outside;
            }
            for (auto node = myChain.rbegin(); node != myChain.rend(); ++node)
            {
                Entry& entry = myEntries[(*node)->myEvaluationSlot];
                (*node)->Place(parent, Time(myTime), entry.placed);
                entry.globalStamp = myStamp;
                parent = &entry.placed;
            }
            return wanted.placed;
        }

        const AMatrix& GlobalInverse(const Node& aNode)
        {
            Entry& entry = myEntries[aNode.myEvaluationSlot];
            if (!IsCurrent(entry.inverseStamp, aNode))
            {
                entry.globalInverse = Global(aNode).Inverse();
                entry.inverseStamp = myStamp;
            }
            return entry.globalInverse;
        }

        // C * aMatrix * C^-1 with the scene's conversion C, as the plain products give it.
        AMatrix Convert(const Scene& aScene, const AMatrix& aMatrix) const
        {
            if (!mySparseConversion)
                return aScene.myConversion * aMatrix * aScene.myInverseConversion;
            // Conversions are signed permutations and scales: every element of the product is then
            // one term of the full sums (the others are zero), taken in the same order.
            const double* matrix = aMatrix.GetData();
            const double* conversion = aScene.myConversion.GetData();
            const double* inverse = aScene.myInverseConversion.GetData();
            AMatrix result;
            for (int row = 0; row < 4; ++row)
            {
                const int from = myRowSource[row];
                double values[4];
                for (int column = 0; column < 4; ++column)
                {
                    const int to = myColumnSource[column];
                    values[column] = inverse[row * 4 + from] * (matrix[from * 4 + to] * conversion[to * 4 + column]);
                }
                result.SetRow(row, {values[0], values[1], values[2], values[3]});
            }
            return result;
        }

    private:
        // A node without animation keeps what was worked out at any time of this generation.
        bool IsCurrent(uint64_t aStamp, const Node& aNode) const
        {
            return aStamp == myStamp || (!aNode.myTransformAnimated && aStamp >= myGenerationStamp);
        }

        // Finds whether each column of C and each row of C^-1 holds exactly one non-zero, finite element.
        void ReadConversion(const Scene& aScene)
        {
            mySparseConversion = true;
            for (int i = 0; i < 4 && mySparseConversion; ++i)
            {
                int columnCount = 0, rowCount = 0;
                for (int k = 0; k < 4; ++k)
                {
                    const double inColumn = aScene.myConversion.Get(k, i);
                    const double inRow = aScene.myInverseConversion.Get(i, k);
                    if (!std::isfinite(inColumn) || !std::isfinite(inRow))
                        columnCount = rowCount = 2;
                    if (inColumn != 0.0)
                    {
                        ++columnCount;
                        myColumnSource[i] = k;
                    }
                    if (inRow != 0.0)
                    {
                        ++rowCount;
                        myRowSource[i] = k;
                    }
                }
                mySparseConversion = columnCount == 1 && rowCount == 1;
            }
        }

        struct Entry
        {
            uint64_t localStamp = 0, globalStamp = 0, inverseStamp = 0;  // valid when equal to myStamp
            AMatrix local, globalInverse;
            Node::Placement placed;  // stamped by globalStamp
        };
        uint64_t myGeneration = 0;
        int64_t myTime = 0;
        uint64_t myStamp = 0;
        uint64_t myGenerationStamp = 0;    // myStamp when this generation was taken up
        std::vector<Entry> myEntries;      // by node slot
        std::vector<const Node*> myChain;  // reused by Global
        bool mySparseConversion = false;
        int myColumnSource[4] = {0, 1, 2, 3};  // the row of C's one element in each column
        int myRowSource[4] = {0, 1, 2, 3};     // the column of C^-1's one element in each row
    };

    double AnimCurve::Evaluate(Time aTime) const
    {
        if (myKeys.empty())
            return myDefault;
        const int64_t time = aTime.Get();
        if (time < myKeys.front().time)
            return Extrapolate(time, true);
        if (time > myKeys.back().time)
            return Extrapolate(time, false);
        return EvaluateInside(time);
    }

    double AnimCurve::EvaluateInside(int64_t aTime) const
    {
        if (aTime <= myKeys.front().time)
            return myKeys.front().value;
        if (aTime >= myKeys.back().time)
            return myKeys.back().value;
        const auto right = std::upper_bound(myKeys.begin(), myKeys.end(), aTime,
                                            [](int64_t aTime, const Key& aKey) { return aTime < aKey.time; });
        const Key& next = *right;
        const Key& key = *(right - 1);
        if (aTime == key.time)
            return key.value;  // a key holds its own value at its time, whatever follows it
        const double span = static_cast<double>(next.time - key.time);
        if (span <= 0.0)
            return next.value;
        const double fraction = static_cast<double>(aTime - key.time) / span;
        switch (key.interpolation)
        {
        case Interpolation::Constant: return key.constantNext ? next.value : key.value;
        case Interpolation::Linear: return key.value + (next.value - key.value) * fraction;
        case Interpolation::Cubic:
        default: return EvaluateCubic(key, next, fraction);
        }
    }

    double AnimCurve::EndSlope(bool aBefore) const
    {
        if (myKeys.size() < 2)
            return 0.0;
        const Key& left = aBefore ? myKeys[0] : myKeys[myKeys.size() - 2];
        const Key& right = aBefore ? myKeys[1] : myKeys.back();
        const double seconds = static_cast<double>(right.time - left.time) / static_cast<double>(Time::TICKS_PER_SECOND);
        switch (left.interpolation)
        {
        case Interpolation::Constant: return 0.0;
        case Interpolation::Linear: return seconds > 0.0 ? (right.value - left.value) / seconds : 0.0;
        case Interpolation::Cubic:
        default: return aBefore ? left.rightSlope : left.nextLeftSlope;
        }
    }

    double AnimCurve::Extrapolate(int64_t aTime, bool aBefore) const
    {
        const Key& end = aBefore ? myKeys.front() : myKeys.back();
        const ExtrapolationMode& mode = aBefore ? myPreExtrapolation : myPostExtrapolation;
        const int64_t first = myKeys.front().time;
        const int64_t last = myKeys.back().time;
        const int64_t period = last - first;
        if (mode.type == Extrapolation::KeepSlope)
        {
            const double seconds = static_cast<double>(aTime - end.time) / static_cast<double>(Time::TICKS_PER_SECOND);
            return end.value + EndSlope(aBefore) * seconds;
        }
        if (mode.type == Extrapolation::Constant || period <= 0)
            return end.value;

        // How far outside the keyed span, and which repetition (1, 2, ...) that falls in, with the
        // distance travelled into it. Where one repetition ends and the next begins, the next one's
        // start holds: after the last key that is (0, period] shifted to [0, period), so a loop
        // shows its first key at each boundary. Before the first key the mirror's own choice
        // (0, period] stays, and a plain repetition there already lands on a start.
        const uint64_t distance = aBefore ? static_cast<uint64_t>(first) - static_cast<uint64_t>(aTime)
                                          : static_cast<uint64_t>(aTime) - static_cast<uint64_t>(last);
        const uint64_t span = static_cast<uint64_t>(period);
        uint64_t repetition = aBefore ? (distance - 1) / span + 1 : distance / span + 1;
        uint64_t travelled = distance - (repetition - 1) * span;
        if (mode.repetitions > 0 && repetition > static_cast<uint64_t>(mode.repetitions))
        {
            repetition = static_cast<uint64_t>(mode.repetitions);
            travelled = span;  // the end of the last repetition holds
        }
        const auto offset = static_cast<int64_t>(travelled);
        // A plain repetition restarts from the far end; a mirrored one runs back on odd repetitions.
        const bool backwards = mode.type == Extrapolation::MirrorRepetition && repetition % 2 == 1;
        if (aBefore)
            return EvaluateInside(backwards ? first + offset : last - offset);
        return EvaluateInside(backwards ? last - offset : first + offset);
    }

    Vector4 Node::EvaluateProperty(std::string_view aProperty, Time aTime, const Vector4& aDefault) const
    {
        static constexpr std::string_view CACHED[3] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
        for (int i = 0; i < 3; ++i)
            if (aProperty == CACHED[i])
            {
                const Vector4& value = i == 0 ? myValues.translation : i == 1 ? myValues.rotation : myValues.scaling;
                return ApplyCurveNode(myCurveNodes[i], value, aTime);
            }
        const ObjectProperty* property = FindProperty(aProperty);
        Vector4 value = property ? property->GetVector(aDefault) : aDefault;
        const Scene* scene = GetScene();
        const AnimStack* stack = scene ? scene->GetAnimStack(0) : nullptr;
        const AnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
        return ApplyCurveNode(layer ? layer->FindCurveNode(this, aProperty) : nullptr, value, aTime);
    }

    AMatrix Node::ComputeLocal(Time aTime) const
    {
        const Vector4 translation = ApplyChannels(myCurveNodes[0], myCurveChannels[0], myValues.translation, aTime);
        const Vector4 rotation = ApplyChannels(myCurveNodes[1], myCurveChannels[1], myValues.rotation, aTime);
        const Vector4 scaling = ApplyChannels(myCurveNodes[2], myCurveChannels[2], myValues.scaling, aTime);
        return FinishLocal(RotationPart(rotation), translation, scaling);
    }

    AMatrix Node::RotationPart(const Vector4& aRotation) const
    {
        AMatrix result = AMatrix::Rotation(aRotation, myValues.order);
        if (myValues.hasPreRotation)
            result = myValues.preRotationMatrix * result;
        if (myValues.hasPostRotation)
            result *= myValues.postRotationInverse;
        return result;
    }

    AMatrix Node::FinishLocal(AMatrix aRotationPart, const Vector4& aTranslation, const Vector4& aScaling) const
    {
        // T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S * Sp^-1, skipping identity factors.
        AMatrix& result = aRotationPart;
        if (myValues.hasPivots)
        {
            result *= AMatrix::Translation(myValues.rotationPivot * -1.0 + myValues.scalingOffset + myValues.scalingPivot);
            result *= AMatrix::Scaling(aScaling);
            result *= AMatrix::Translation(myValues.scalingPivot * -1.0);
            result = AMatrix::Translation(aTranslation + myValues.rotationOffset + myValues.rotationPivot) * result;
            return result;
        }
        // Without pivots: scale the three axis rows and put the translation in.
        for (int axis = 0; axis < 3; ++axis)
            result.SetRow(axis, result.GetRow(axis) * aScaling[axis]);
        result.SetT(aTranslation);
        return result;
    }

    void Scene::Touch()
    {
        static std::atomic<uint64_t> generations{0};
        myGeneration = ++generations;
        // Called once the nodes and their curves are in place, and again after each conversion.
        std::vector<Node*> nodes;
        for (const auto& object : myObjects)
            if (Node* node = object->As<Node>())
            {
                node->myEvaluationSlot = static_cast<uint32_t>(nodes.size());
                nodes.push_back(node);
                node->myTransformAnimated = false;
                for (int property = 0; property < 3; ++property)
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        const int32_t channel = FindChannel(node->myCurveNodes[property], axis);
                        node->myCurveChannels[property][axis] = channel;
                        // The channels that ComputeLocal reads through a curve.
                        if (channel >= 0 && node->myCurveNodes[property]->GetCurve(channel))
                            node->myTransformAnimated = true;
                    }
            }
        myEvaluationSlots = static_cast<uint32_t>(nodes.size());
        // A node keeps its unscaled global only for children that hang from it (types 0 and 2).
        // (A parent outside the numbering keeps it always.)
        for (Node* node : nodes)
            node->myKeepsUnscaled = false;
        for (Node* node : nodes)
            if (node->myParent && node->myValues.inherit != InheritType::RSrs)
                node->myParent->myKeepsUnscaled = true;
        MarkAnimatedDescendants(nodes);
    }

    void Scene::MarkAnimatedDescendants(const std::vector<Node*>& someNodes)
    {
        // Each node's way up is walked until a node already settled; the nodes passed on the way
        // then take its answer. A parent outside the numbering is taken as animated.
        std::vector<uint8_t> settled(someNodes.size(), 0);
        std::vector<Node*> path;
        for (Node* start : someNodes)
        {
            path.clear();
            bool animated = false;
            for (Node* node = start;; node = node->myParent)
            {
                const uint32_t slot = node->myEvaluationSlot;
                if (slot >= someNodes.size() || someNodes[slot] != node)
                {
                    animated = true;
                    break;
                }
                if (settled[slot] || node->myTransformAnimated)
                {
                    animated = node->myTransformAnimated;
                    break;
                }
                path.push_back(node);
                settled[slot] = 1;  // a cycle ends here, static
                if (!node->myParent)
                    break;
            }
            for (Node* node : path)
                node->myTransformAnimated = animated;
        }
    }

    void Node::Place(const Placement* aParent, Time aTime, Placement& aOut) const
    {
        const Vector4 unit(1.0, 1.0, 1.0);
        const Vector4 translation = ApplyChannels(myCurveNodes[0], myCurveChannels[0], myValues.translation, aTime);
        const Vector4 rotation = ApplyChannels(myCurveNodes[1], myCurveChannels[1], myValues.rotation, aTime);
        const Vector4 scaling = ApplyChannels(myCurveNodes[2], myCurveChannels[2], myValues.scaling, aTime);
        const AMatrix rotationPart = RotationPart(rotation);
        if (!aParent || myValues.inherit == InheritType::RSrs)
        {
            // The plain product (without a parent, the scene root's identity above it).
            const AMatrix local = FinishLocal(rotationPart, translation, scaling);
            aOut.global = aParent ? aParent->global * local : local;
            if (myKeepsUnscaled)
            {
                const AMatrix unscaled = FinishLocal(rotationPart, translation, unit);
                aOut.unscaled = aParent ? aParent->global * unscaled : unscaled;
            }
            aOut.passed = scaling;
            aOut.received = unit;
            return;
        }
        // RrSs and Rrs: hung from the parent's unscaled global, the translation stretched by the
        // scale the parent passes on. RrSs takes that scale along its own axes as well; Rrs only
        // what the parent itself received (so the parent's own scale is dropped, and nothing more).
        const Vector4 received = myValues.inherit == InheritType::RrSs ? aParent->passed : aParent->received;
        const Vector4 stretched(translation.x * aParent->passed.x, translation.y * aParent->passed.y, translation.z * aParent->passed.z);
        const Vector4 scale(scaling.x * received.x, scaling.y * received.y, scaling.z * received.z);
        aOut.global = aParent->unscaled * FinishLocal(rotationPart, stretched, scale);
        if (myKeepsUnscaled)
            aOut.unscaled = aParent->unscaled * FinishLocal(rotationPart, stretched, unit);
        aOut.passed = scale;
        aOut.received = received;
    }

    Node::Placement Node::ComputePlacement(Time aTime, AMatrix* aParentGlobal) const
    {
        std::vector<const Node*> chain;
        for (const Node* node = this; node; node = node->myParent)
            chain.push_back(node);
        Placement placements[2];  // the parent's and the node's, in turn
        const Placement* parent = nullptr;
        for (auto node = chain.rbegin(); node != chain.rend(); ++node)
        {
            Placement& placed = placements[(node - chain.rbegin()) % 2];
            if (aParentGlobal && *node == this)
                *aParentGlobal = parent ? parent->global : AMatrix();
            (*node)->Place(parent, aTime, placed);
            parent = &placed;
        }
        return *parent;
    }

    AMatrix Node::ComputeGlobal(Time aTime) const { return ComputePlacement(aTime).global; }

    AMatrix Node::EvaluateGlobalTransform(Time aTime) const
    {
        const Scene* scene = GetScene();
        if (EvaluationCache* cache = EvaluationCache::For(*this, aTime))
            return cache->Convert(*scene, cache->Global(*this));
        const AMatrix global = ComputeGlobal(aTime);
        return scene ? scene->myConversion * global * scene->myInverseConversion : global;
    }

    AMatrix Node::EvaluateLocalTransform(Time aTime) const
    {
        EvaluationCache* cache = EvaluationCache::For(*this, aTime);
        AMatrix local;
        if (!myParent || myValues.inherit == InheritType::RSrs)
            local = cache ? cache->Local(*this) : ComputeLocal(aTime);
        else if (cache)
            local = cache->GlobalInverse(*myParent) * cache->Global(*this);  // relative to the parent as it ends up
        else
        {
            AMatrix parent;
            const AMatrix global = ComputePlacement(aTime, &parent).global;
            local = parent.Inverse() * global;
        }
        const Scene* scene = GetScene();
        if (cache)
            return cache->Convert(*scene, local);
        return scene ? scene->myConversion * local * scene->myInverseConversion : local;
    }
}
