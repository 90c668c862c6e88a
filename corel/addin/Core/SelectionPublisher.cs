// Hands selection records to the desktop program as pending.json. While the previous
// record is not acknowledged (pending.json still there) new records wait in a queue that
// the bridge timer drains, one per tick, oldest first. A guard keeps a double-pressed ADD
// of an unchanged selection from going out twice within 1.8 s, also across host instances
// and CorelDRAW processes of the same user.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Security.Cryptography;
using System.Text;

namespace BrennholtCorelToolbar014
{
    public sealed class SelectionPublisher
    {
        public const string GuardLockName = @"Local\Brennholt_Corel_ADD_Debounce";
        public const int GuardLockWaitMs = 750;
        public const double GuardWindowMs = 1800;

        readonly Queue<JsonObject> queue = new Queue<JsonObject>();
        public int Queued { get { return queue.Count; } }

        public bool ClaimAddSelectionGuard(string bridgeDir, string documentName, string sourceSvg, HostServices services)
        {
            if (!services.EnterNamedLock(GuardLockName, GuardLockWaitMs)) return false;
            try
            {
                Directory.CreateDirectory(bridgeDir);
                string digest = Digest((documentName ?? "") + "\n" + (sourceSvg ?? ""));
                string file = Path.Combine(bridgeDir, BridgeFiles.AddGuard);
                long now = services.UtcNow().Ticks;
                if (RecentSame(file, digest, now)) return false;
                BridgeFiles.WriteText(file, now.ToString(CultureInfo.InvariantCulture) + "|" + digest);
                return true;
            }
            finally
            {
                services.ReleaseNamedLock(GuardLockName);
            }
        }

        static bool RecentSame(string file, string digest, long nowTicks)
        {
            try
            {
                if (!File.Exists(file)) return false;
                string[] fields = File.ReadAllText(file, Encoding.UTF8).Split('|');
                long then;
                if (fields.Length != 2 || !long.TryParse(fields[0], NumberStyles.Integer, CultureInfo.InvariantCulture, out then)) return false;
                if (!string.Equals(fields[1].Trim(), digest, StringComparison.OrdinalIgnoreCase)) return false;
                double elapsedMs = Math.Max(0, TimeSpan.FromTicks(nowTicks - then).TotalMilliseconds);
                return elapsedMs < GuardWindowMs;
            }
            catch (Exception) { return false; }
        }

        static string Digest(string text)
        {
            using (var sha = SHA256.Create())
            {
                byte[] hash = sha.ComputeHash(BridgeFiles.Utf8.GetBytes(text));
                var hex = new StringBuilder(64);
                foreach (byte b in hash) hex.Append(b.ToString("X2", CultureInfo.InvariantCulture));
                return hex.ToString();
            }
        }

        // Publishes now, or queues while the desktop program has not taken the last record.
        public void PublishPending(string bridgeDir, JsonObject record)
        {
            Directory.CreateDirectory(bridgeDir);
            if (File.Exists(Path.Combine(bridgeDir, BridgeFiles.Pending))) { queue.Enqueue(record); return; }
            PublishPendingNow(bridgeDir, record);
        }

        // Compact JSON streamed into pending.tmp, then moved onto pending.json.
        public static void PublishPendingNow(string bridgeDir, JsonObject record)
        {
            BridgeFiles.Publish(bridgeDir, BridgeFiles.Pending, BridgeFiles.PendingTemp, w => Json.Write(w, record), false);
        }

        // Bridge-timer step. A record whose move fails stays at the head of the queue for the
        // next tick, so nothing the user sent is lost.
        public void TryPublishQueuedSelection(string bridgeDir)
        {
            if (queue.Count == 0) return;
            try
            {
                if (File.Exists(Path.Combine(bridgeDir, BridgeFiles.Pending))) return;
                PublishPendingNow(bridgeDir, queue.Peek());
                queue.Dequeue();
            }
            catch (Exception) { }
        }
    }
}
