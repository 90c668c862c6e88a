// Counters of one import's clean-up, written into the result and the diagnostic log.
using System.Collections.Generic;
using System.Globalization;

namespace BrennholtCorelToolbar014
{
    public sealed class UnlockDiagnostic
    {
        public int TopLevelCount = 0, TopLevelLockedBefore = -1, RecursiveCount = 0, LockedBefore = -1;
        public int LockedAfterRangeUnlock = -1, LockedFinal = -1, TreeVisited = 0, TreeLockedBefore = 0;
        public int TreeLockedAfter = 0, TreeSetErrors = 0, TreeChildErrors = 0, OuterUngroupTried = 0, OuterUngroupOk = 0;
        public string OuterUngroupError = "";
        public int SvgHelpersRemoved = 0;
        public string FindAllError = "", RangeUnlockError = "", TopUnlockError = "", OuterError = "";
        public int HairlineApplied = 0;

        // Result key, diagnostic-line label and value, in the order both are written.
        IEnumerable<object[]> Fields()
        {
            yield return new object[] { "topLevelCount", "top", TopLevelCount };
            yield return new object[] { "topLevelLockedBefore", "topLockedBefore", TopLevelLockedBefore };
            yield return new object[] { "recursiveCount", "recursive", RecursiveCount };
            yield return new object[] { "lockedBefore", "lockedBefore", LockedBefore };
            yield return new object[] { "lockedAfterRangeUnlock", "afterRange", LockedAfterRangeUnlock };
            yield return new object[] { "lockedFinal", "final", LockedFinal };
            yield return new object[] { "treeVisited", "treeVisited", TreeVisited };
            yield return new object[] { "treeLockedBefore", "treeBefore", TreeLockedBefore };
            yield return new object[] { "treeLockedAfter", "treeAfter", TreeLockedAfter };
            yield return new object[] { "treeSetErrors", "treeSetErr", TreeSetErrors };
            yield return new object[] { "treeChildErrors", "treeChildErr", TreeChildErrors };
            yield return new object[] { "outerUngroupTried", "outerUngroupTried", OuterUngroupTried };
            yield return new object[] { "outerUngroupOk", "outerUngroupOk", OuterUngroupOk };
            yield return new object[] { "outerUngroupError", "outerUngroupErr", OuterUngroupError };
            yield return new object[] { "svgHelpersRemoved", "svgHelpersRemoved", SvgHelpersRemoved };
            yield return new object[] { "findAllError", "findErr", FindAllError };
            yield return new object[] { "rangeUnlockError", "rangeErr", RangeUnlockError };
            yield return new object[] { "topUnlockError", "topErr", TopUnlockError };
            yield return new object[] { "outerError", "outerErr", OuterError };
            yield return new object[] { "hairlineApplied", "hairline", HairlineApplied };
        }

        public JsonObject ToJson()
        {
            var tree = new JsonObject();
            foreach (object[] field in Fields())
                tree[(string)field[0]] = field[2] is int ? (object)(long)(int)field[2] : field[2];
            return tree;
        }

        // " | top=1 topLockedBefore=0 ..." after the local time.
        public string ToLine()
        {
            var line = new System.Text.StringBuilder();
            bool first = true;
            foreach (object[] field in Fields())
            {
                line.Append(first ? " | " : " ").Append((string)field[1]).Append('=');
                line.Append(field[2] is int ? ((int)field[2]).ToString(CultureInfo.InvariantCulture) : (string)field[2]);
                first = false;
            }
            return line.ToString();
        }
    }
}
