// The add-in follows the desktop program's language: "en" in its ui_language.txt means
// English, anything else (or no file) Ukrainian. The file is read again only when its
// last-write time changes.
using System;
using System.IO;
using System.Text;

namespace BrennholtCorelToolbar014
{
    public sealed class Language
    {
        public string Code = "uk";
        DateTime stamp = DateTime.MinValue;

        public bool English { get { return string.Equals(Code, "en", StringComparison.OrdinalIgnoreCase); } }

        public string Tr(string ukrainian, string english) { return English ? english : ukrainian; }

        public static string LanguageFile(string localAppData)
        {
            return Path.Combine(Path.Combine(localAppData, "Brennholt"), "ui_language.txt");
        }

        // True when the language was applied (forced or the file changed); never throws.
        public bool Reload(string localAppData, bool force)
        {
            try
            {
                string file = LanguageFile(localAppData);
                DateTime current = File.Exists(file) ? File.GetLastWriteTimeUtc(file) : DateTime.MinValue;
                if (!force && current == stamp) return false;
                stamp = current;
                string text = File.Exists(file) ? File.ReadAllText(file, Encoding.UTF8).Trim() : "uk";
                Code = string.Equals(text, "en", StringComparison.OrdinalIgnoreCase) ? "en" : "uk";
            }
            catch (Exception)
            {
                Code = "uk";
            }
            return true;
        }
    }
}
