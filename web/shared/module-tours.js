// The module pages' tours: one entry per section with the id of its frame and its steps (the
// element to show as selectors tried in order, the title and text in both languages, and for
// the 3-D print page the view to prepare, details to open and the targets inside its export
// dialog). Content only; the workbench's guided help shows them.
window.BrennholtModuleTours = Object.freeze({
  "composite": {
    "frame": "compositeModeFrame",
    "steps": [
      {
        "target": "#boxSetupSettings",
        "ukTitle": "Короби: список і кількість",
        "enTitle": "Boxes: list and quantity",
        "uk": "Додайте короби до списку й задайте кількість кожного. Позначені короби йдуть на вивід.",
        "en": "Add boxes to the list and set the quantity of each. The checked boxes go to the output."
      },
      {
        "target": "#boxFaceSettings",
        "ukTitle": "Розміри лиця",
        "enTitle": "Face dimensions",
        "uk": "Задайте ширину й висоту лиця короба або візьміть їх із дизайну.",
        "en": "Set the width and height of the box face, or take them from the design."
      },
      {
        "target": "#boxBendSettings",
        "ukTitle": "Борти та з’єднання",
        "enTitle": "Sides and corner joints",
        "uk": "Глибина бортів, товщина матеріалу й тип кутового з’єднання визначають розгортку.",
        "en": "Side depth, material thickness and the corner joint shape the flat blank."
      },
      {
        "target": "#boxMountSettings",
        "ukTitle": "Каркас і монтажні отвори",
        "enTitle": "Frame and mounting holes",
        "uk": "Увімкніть каркас і задайте монтажні отвори: їх діаметр, відступ і крок.",
        "en": "Switch on the frame and set the mounting holes: diameter, edge distance and spacing."
      },
      {
        "target": "#previewTabs",
        "ukTitle": "Перевірка форми",
        "enTitle": "Check the shape",
        "uk": "Перегляньте розгортку та 3D-вигляд, перш ніж виводити короб.",
        "en": "Check the flat blank and the 3-D view before you output the box."
      },
      {
        "target": "#boxOutputSettings",
        "ukTitle": "Передача позначених коробів",
        "enTitle": "Output selected boxes",
        "uk": "Надішліть позначені короби в CorelDRAW, збережіть SVG або DXF, або додайте їх до розкладки.",
        "en": "Send the checked boxes to CorelDRAW, save SVG or DXF, or add them to the nesting."
      },
      {
        "target": "#tubeStockSettings",
        "ukTitle": "Розкрій труби",
        "enTitle": "Tube cutting",
        "uk": "Задайте довжину хлиста й пропил: каркаси розкроюються з найменшим залишком.",
        "en": "Set the bar length and the saw kerf: the frames are cut from bars with the least waste."
      },
      {
        "target": "#printTubeSchemeBtn|#printA4",
        "ukTitle": "Друк розкрою на А4",
        "enTitle": "Print the A4 cutting plan",
        "uk": "Надрукуйте план розкрою труби на аркушах A4 для цеху.",
        "en": "Print the tube cutting plan on A4 pages for the workshop."
      }
    ]
  },
  "neon": {
    "frame": "neonModeFrame",
    "steps": [
      {
        "id": "input",
        "target": "aside h1|#neonInputGroup",
        "ukTitle": "Вибери джерело",
        "enTitle": "Choose the input",
        "uk": "Сторінка працює з джерелом, вибраним у головному списку джерел, і сама стежить за ним. Виберіть там літери для неону.",
        "en": "The page works on the source selected in the main source list and follows it by itself. Choose the letters for the neon there."
      },
      {
        "id": "mode",
        "target": "#mode|#neonMode",
        "ukTitle": "Тип входу",
        "enTitle": "Input type",
        "uk": "Силует будує лінії посередині штрихів літер; готова центральна лінія читає вже намальовані відкриті криві.",
        "en": "Silhouette builds lines along the middle of the letter strokes; a ready centreline reads open curves already drawn."
      },
      {
        "id": "generate",
        "target": "#generate|#neonGenerate",
        "ukTitle": "Побудова та зупинка",
        "enTitle": "Build and stop",
        "uk": "«Побудувати траєкторію» аналізує літери, будує їхні центральні лінії й зберігає траєкторію як документ цього джерела; «Зупинити» перериває побудову. «Звузити силует перед побудовою» спершу зменшує товсті літери на зміщення всередину.",
        "en": "Build paths analyses the letters, makes their centre lines and keeps the paths as a document of this source; Stop interrupts the build. Narrow the silhouette first slims thick letters by the inward offset before the build."
      },
      {
        "id": "edit",
        "target": "#editCurves",
        "ukTitle": "Редагування кривої",
        "enTitle": "Edit a curve",
        "uk": "З «Редагувати вузли» тягніть вузли й ручки кривої; подвійний клік на кривій додає вузол, на вузлі — видаляє. Shift тримає одну вісь, Alt вимикає прилипання.",
        "en": "With Edit nodes, drag the nodes and handles of a curve; a double click on a curve adds a node, on a node deletes it. Shift keeps one axis, Alt switches snapping off."
      },
      {
        "id": "nodes",
        "target": "#showNodes",
        "ukTitle": "Вибір, видалення та історія",
        "enTitle": "Selection, deletion and history",
        "uk": "Виділяйте вузли рамкою й рухайте разом, Delete видаляє вибрані. «Скасувати» й «Повторити» (Ctrl+Z, Ctrl+Y або Ctrl+Shift+Z, також в українській розкладці) крокують історією правок.",
        "en": "Select nodes with a box and move them together; Delete removes them. Undo and Redo (Ctrl+Z, Ctrl+Y or Ctrl+Shift+Z, in the Ukrainian layout too) step through the edits."
      },
      {
        "id": "split",
        "target": "#nodeTool",
        "ukTitle": "Розділення та з’єднання",
        "enTitle": "Split and join",
        "uk": "Правий клік на вузлі й «Розділити» роз’єднує лінію там; вільний кінець, перетягнутий до іншого кінця, з’єднує дві лінії в одну.",
        "en": "Right-click a node and choose Split to cut the line there; a free end dragged onto another end joins the two lines into one."
      },
      {
        "id": "line",
        "target": "#lineTool",
        "ukTitle": "Нова лінія",
        "enTitle": "New line",
        "uk": "Інструмент «Нова лінія»: два кліки ставлять пряму там, де побудова лінії не знайшла.",
        "en": "The New line tool: two clicks draw a straight line where the build found none."
      },
      {
        "id": "repeats",
        "target": "#syncRepeats",
        "ukTitle": "Однакові літери",
        "enTitle": "Repeated letters",
        "uk": "Зміни однієї літери переносяться на всі однакові літери макета.",
        "en": "Changes to one letter carry over to every equal letter of the layout."
      },
      {
        "id": "rounding",
        "target": ".rounding-tools",
        "ukTitle": "Скруглення траєкторії",
        "enTitle": "Path rounding",
        "uk": "Скруглення ставить дуги не більші за максимальний радіус на гострих кутах траєкторії, щоб неон можна було зігнути; криві редагуються без скруглення.",
        "en": "Rounding puts arcs no larger than the maximum radius on the sharp corners of the path, so that the neon can bend; the curves are edited unrounded."
      },
      {
        "id": "output",
        "target": "#outputMenu",
        "ukTitle": "Силует і лінія назовні",
        "enTitle": "Export silhouette and line",
        "uk": "Надішліть силует і центральну лінію в поточний чи новий CorelDRAW або збережіть їх як SVG чи DXF у міліметрах.",
        "en": "Send the silhouette and the centre line to the current or a new CorelDRAW, or save them as SVG or DXF in millimetres."
      },
      {
        "id": "source",
        "target": "#addSource|#neonAddSource",
        "ukTitle": "Передача до 3D-друку",
        "enTitle": "Use the line for 3D printing",
        "uk": "Додайте центральну лінію до джерел: нове джерело містить лише лінію, і з нього 3D-друк будує корпус неону.",
        "en": "Add the centre line to the sources: the new source holds only the line, and the 3-D print builds the neon housing from it."
      }
    ]
  },
  "printing": {
    "frame": "printingModeFrame",
    "steps": [
      {
        "id": "input",
        "target": "aside h2",
        "ukTitle": "Вхід для LED-неону",
        "enTitle": "LED-neon input",
        "uk": "Сторінка бере джерело, вибране в розкладці, або центральну лінію.",
        "en": "The page takes the source selected in the nesting section, or a centre line."
      },
      {
        "id": "profiles",
        "target": "#sectionProfilePickers",
        "ukTitle": "Неон і корпус",
        "enTitle": "Neon and housing",
        "uk": "Виберіть профіль неону й корпус каналу з бібліотеки.",
        "en": "Choose the neon profile and the channel housing from the library."
      },
      {
        "id": "dimensions",
        "target": "#sectionWrap",
        "ukTitle": "Розміри перерізу",
        "enTitle": "Cross-section dimensions",
        "uk": "Перевірте ширину, висоту й товщини стінок перерізу каналу.",
        "en": "Check the width, height and wall thicknesses of the channel cross-section."
      },
      {
        "id": "ends",
        "target": "#endStyle",
        "ukTitle": "Кінці каналу",
        "enTitle": "Channel ends",
        "uk": "Виберіть, як закінчується канал на вільних кінцях ліній: прямою торцевою стінкою чи заокругленим торцем.",
        "en": "Choose how the channel ends at the free ends of the lines: a straight end wall or a rounded end."
      },
      {
        "id": "generation",
        "target": "#generationControls|#view3d",
        "ukTitle": "Один елемент і весь макет",
        "enTitle": "One element and the full layout",
        "uk": "Побудуйте один елемент для перевірки або весь макет одразу.",
        "en": "Build one element to check it, or the whole layout at once.",
        "view": "3d"
      },
      {
        "id": "appearance",
        "target": "#visualControls|#appearanceCard|#view3d",
        "ukTitle": "Скруглення та вигляд",
        "enTitle": "Rounding and appearance",
        "uk": "Налаштуйте скруглення і кольори 3D-вигляду.",
        "en": "Adjust the rounding and the colours of the 3-D view.",
        "view": "3d"
      },
      {
        "id": "plan",
        "target": "#holeTools|#view2d|#planView",
        "ukTitle": "Кріплення та підключення",
        "enTitle": "Mounting and wiring",
        "uk": "На плані розставте кріпильні отвори та отвори для кабелю.",
        "en": "On the plan, place the mounting holes and the cable holes.",
        "view": "mount"
      },
      {
        "id": "mount",
        "target": "#mountHoleSettings|#holesMount|#view2d|#planView",
        "ukTitle": "Кріпильні отвори",
        "enTitle": "Mounting holes",
        "uk": "Задайте діаметр і крок кріпильних отворів.",
        "en": "Set the diameter and spacing of the mounting holes.",
        "view": "mount",
        "open": "#mountHoleSettings details"
      },
      {
        "id": "cable",
        "target": "#cableHoleSettings|#holesCable|#view2d|#planView",
        "ukTitle": "Отвори для кабелю",
        "enTitle": "Cable holes",
        "uk": "Поставте отвори для кабелю там, де неон живиться.",
        "en": "Place the cable holes where the neon is fed.",
        "view": "cable"
      },
      {
        "id": "wiring",
        "target": "#wiringPanel|#cableHoleSettings|#view2d|#planView",
        "ukTitle": "Довжина та живлення",
        "enTitle": "Length and power",
        "uk": "Перевірте довжину неону й потрібну потужність живлення.",
        "en": "Check the neon length and the power it needs.",
        "view": "cable"
      },
      {
        "id": "holes",
        "target": "#holeTools|#view2d|#planView",
        "ukTitle": "Редагування отворів",
        "enTitle": "Edit holes",
        "uk": "Пересувайте, додавайте й видаляйте отвори вручну.",
        "en": "Move, add and delete holes by hand.",
        "view": "mount"
      },
      {
        "id": "export",
        "target": "#exportSTL|#openExport",
        "ukTitle": "Експорт і налаштування друку",
        "enTitle": "Export and print settings",
        "uk": "Експортуйте STL і задайте стіл принтера та параметри друку.",
        "en": "Export STL and set the printer bed and print settings.",
        "view": "3d",
        "localTarget": "#exportPrintSettings|#printExportDialog .print-head"
      },
      {
        "id": "cutting",
        "target": "#exportSTL|#openExport",
        "ukTitle": "Вибір та редагування різів",
        "enTitle": "Choose and edit cuts",
        "uk": "Довгі елементи ріжуться на частини під стіл принтера; різи можна переставити.",
        "en": "Long elements are cut into pieces that fit the bed; the cuts can be moved.",
        "view": "3d",
        "localTarget": "#printCutView|#printExportDialog .print-head"
      },
      {
        "id": "projection",
        "target": "#exportSTL|#openExport",
        "ukTitle": "STL та схема складання",
        "enTitle": "STL and assembly drawing",
        "uk": "Разом із STL збережіть схему складання з номерами стиків.",
        "en": "Save the assembly drawing with the joint numbers together with the STL.",
        "view": "3d",
        "localTarget": "#baseProjectionExport|#printExportDialog .print-head"
      },
      {
        "id": "projects",
        "target": "#profileProjects",
        "ukTitle": "Проєкти та бібліотека",
        "enTitle": "Projects and library",
        "uk": "Зберігайте проєкти й власні профілі в бібліотеці.",
        "en": "Keep projects and your own profiles in the library.",
        "open": "#profileProjects"
      }
    ]
  }
});
