// The five plug-in commands of the add-in with their texts in both languages, widths and
// icons, and the names by which an earlier run's buttons are recognised.
using System;
using System.Collections.Generic;

namespace BrennholtCorelToolbar014
{
    public sealed class PluginCommand
    {
        public string Id, CaptionUk, CaptionEn, TooltipUk, TooltipEn, ButtonUk, ButtonEn, ButtonTipUk, ButtonTipEn, Icon;
        public int Width;
    }

    public static class PluginCommands
    {
        public const string OpenDesktop = "Brennholt.OpenDesktop";
        public const string AddSelection = "Brennholt.AddSelection";
        public const string Area = "Brennholt.Area";
        public const string Perimeter = "Brennholt.Perimeter";
        public const string Count = "Brennholt.Count";
        public const string PluginCategory = "ab489730-8791-45d2-a825-b78bbe0d6a5d";
        public const string BarName = "Brennholt";

        static PluginCommand Make(string id, string captionUk, string captionEn, string tooltipUk, string tooltipEn,
                                  string buttonUk, string buttonEn, string buttonTipUk, string buttonTipEn, string icon, int width)
        {
            return new PluginCommand { Id = id, CaptionUk = captionUk, CaptionEn = captionEn, TooltipUk = tooltipUk, TooltipEn = tooltipEn,
                                       ButtonUk = buttonUk, ButtonEn = buttonEn, ButtonTipUk = buttonTipUk, ButtonTipEn = buttonTipEn,
                                       Icon = icon, Width = width };
        }

        // The OpenDesktop texts carry the version, so they are made per host.
        public static PluginCommand Bridge(string version)
        {
            string caption = "Brennholt · Bridge v" + version;
            string tipUk = "Brennholt · Corel Bridge v" + version + " · відкрити Desktop";
            string tipEn = "Brennholt · Corel Bridge v" + version + " · open Desktop";
            return Make(OpenDesktop, caption, caption, tipUk, tipEn, caption, caption, tipUk, tipEn, "brennholt.bmp", 118);
        }

        public static readonly PluginCommand Add = Make(AddSelection, "Додати в Brennholt", "Add to Brennholt",
            "Додає поточне виділення в Brennholt", "Adds the current selection to Brennholt", "ДОДАТИ", "ADD",
            "Додати виділене в Brennholt", "Add selection to Brennholt", "add.bmp", 62);
        public static readonly PluginCommand AreaCommand = Make(Area, "Площа", "Area", "Показує чисту площу виділення",
            "Shows the net area of the selection", "ПЛОЩА", "AREA", "Чиста площа виділення", "Net area of selection", "area.bmp", 58);
        public static readonly PluginCommand PerimeterCommand = Make(Perimeter, "Периметр", "Perimeter",
            "Показує сумарний периметр виділення", "Shows the total perimeter of the selection", "ПЕРИМЕТР", "PERIMETER",
            "Сумарний периметр виділення", "Total perimeter of selection", "perimeter.bmp", 82);
        public static readonly PluginCommand CountCommand = Make(Count, "Кількість", "Count", "Показує кількість виділених об'єктів",
            "Shows the number of selected objects", "КІЛЬКІСТЬ", "COUNT", "Кількість виділених об'єктів", "Selected object count",
            "count.bmp", 72);

        public static IList<PluginCommand> RegistrationOrder(string version)
        {
            return new[] { Add, AreaCommand, PerimeterCommand, CountCommand, Bridge(version) };
        }

        public static IList<PluginCommand> BarOrder(string version)
        {
            return new[] { Bridge(version), Add, AreaCommand, PerimeterCommand, CountCommand };
        }

        // Texts by which a button that lost its tag still belongs to the command.
        public static IList<string> KnownTexts(PluginCommand command)
        {
            if (command.Id == OpenDesktop)
                return new[] { "Brennholt", command.CaptionEn, "Відкрити Brennholt", "Open Brennholt" };
            return new[] { command.CaptionUk, command.CaptionEn, command.ButtonUk, command.ButtonEn, command.ButtonTipUk, command.ButtonTipEn };
        }

        public static bool Is(string commandId, string id)
        {
            return string.Equals(commandId, id, StringComparison.OrdinalIgnoreCase);
        }
    }
}
