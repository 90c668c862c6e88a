' Brennholt legacy installer: puts the macro module BrennholtX3Bridge into the global macro
' project Brennholt.gms of CorelDRAW X3 to X6 through CorelDRAW's own automation object.
' Arguments: BAS XSLT major executable architecture receipt.ini X6-prebuilt.gms [log]
' Exit codes: 0 installed and verified, 10 class not registered, 20 CorelDRAW running,
'   40 wrong arguments, 41 module file missing, 42 registration or version mismatch,
'   43 project file trouble, 44-46 first CorelDRAW run, 47-48 module import, 49-50 save,
'   51-53 verification, 55-56 X6 payload and receipt.
Option Explicit

Const ADAPTER_VERSION = "0.9.6"
Const INSTALLER_REVISION = "1.4.4-x6-prebuilt-workspace"
Const GMS_NAME = "Brennholt.gms"
Const MODULE_NAME = "BrennholtX3Bridge"
Const TOOLBAR_NAME = "Brennholt"
Const MACRO_CATEGORY = "2cc24a3e-fe24-4708-9a74-9c75406eebcd"
Const EMPTY_PROJECT_BYTES = 16

Dim fso, shell, args, logPath, basPath, xsltPath, major, exePath, arch, receiptPath, x6Payload
Dim className, registeredExe, gmsFolder, gmsFile, corel
Set fso = CreateObject("Scripting.FileSystemObject")
Set shell = CreateObject("WScript.Shell")
Set args = WScript.Arguments
Set corel = Nothing

Sub Log(message)
  On Error Resume Next
  Dim stream
  Set stream = fso.OpenTextFile(logPath, 8, True, -1)
  stream.WriteLine Now & "  " & message
  stream.Close
  Err.Clear
End Sub

Sub EnsureFolder(path)
  If path = "" Then Exit Sub
  If fso.FolderExists(path) Then Exit Sub
  EnsureFolder fso.GetParentFolderName(path)
  fso.CreateFolder path
End Sub

Function FileSize(path)
  FileSize = -1
  If fso.FileExists(path) Then FileSize = fso.GetFile(path).Size
End Function

Function ExtractExePath(commandLine)
  Dim text, closing, at
  text = Trim(commandLine)
  ExtractExePath = ""
  If text = "" Then Exit Function
  If Left(text, 1) = """" Then
    closing = InStr(2, text, """")
    If closing >= 3 Then
      ExtractExePath = Mid(text, 2, closing - 2)
      Exit Function
    End If
  End If
  at = InStr(1, text, ".exe", vbTextCompare)
  If at > 0 Then ExtractExePath = Trim(Left(text, at + 3))
End Function

' Fails closed: true unless every CorelDRAW process reports a path that is not this one.
Function IsThisX3Running(path)
  Dim wmi, processes, process, running
  IsThisX3Running = True
  On Error Resume Next
  Set wmi = GetObject("winmgmts:\\.\root\cimv2")
  If Err.Number <> 0 Then Exit Function
  Set processes = wmi.ExecQuery("Select ExecutablePath,Name from Win32_Process where Name='CorelDRW.exe' OR Name='CorelDRW64.exe'")
  If Err.Number <> 0 Then Exit Function
  running = False
  For Each process In processes
    If Err.Number <> 0 Then Exit Function
    If IsNull(process.ExecutablePath) Then
      running = True
    ElseIf process.ExecutablePath = "" Or StrComp(process.ExecutablePath, path, vbTextCompare) = 0 Then
      running = True
    End If
  Next
  If Err.Number <> 0 Then Exit Function
  On Error GoTo 0
  IsThisX3Running = running
End Function

Function WaitForX3Exit(path, milliseconds)
  Dim started
  started = Timer
  Do While (Timer - started) * 1000 < milliseconds
    If Not IsThisX3Running(path) Then
      WaitForX3Exit = True
      Exit Function
    End If
    WScript.Sleep 250
  Loop
  WaitForX3Exit = Not IsThisX3Running(path)
End Function

Sub SafeQuit(app)
  On Error Resume Next
  If Not app Is Nothing Then app.Quit
  If Err.Number <> 0 Then Log "WARN: Corel Quit failed: " & Err.Number & " " & Err.Description
  Err.Clear
End Sub

Sub QuitAndExit(code, wait)
  SafeQuit corel
  Set corel = Nothing
  If wait Then WaitForX3Exit registeredExe, 15000
  WScript.Quit code
End Sub

Function StartCorel(visible)
  Set StartCorel = Nothing
  On Error Resume Next
  Dim app
  Set app = CreateObject(className)
  If Err.Number <> 0 Then Exit Function
  app.Visible = visible
  Err.Clear
  app.InitializeVBA
  If Err.Number <> 0 Then Log "WARN: InitializeVBA raised: " & Err.Description
  Err.Clear
  Set StartCorel = app
End Function

Function FindComponent(project, name)
  Dim component
  Set FindComponent = Nothing
  For Each component In project.VBComponents
    If StrComp(component.Name, name, vbTextCompare) = 0 Then
      Set FindComponent = component
      Exit Function
    End If
  Next
End Function

Function ShowBrennholtToolbar(app)
  Dim bar
  ShowBrennholtToolbar = False
  On Error Resume Next
  Set bar = Nothing
  Set bar = app.FrameWork.CommandBars(TOOLBAR_NAME)
  If bar Is Nothing Or Err.Number <> 0 Then
    Err.Clear
    Set bar = Nothing
    Set bar = app.CommandBars(TOOLBAR_NAME)
  End If
  If bar Is Nothing Or Err.Number <> 0 Then
    Err.Clear
    Log "WARN: Brennholt toolbar not found after workspace import."
    Exit Function
  End If
  bar.Visible = True
  If Err.Number <> 0 Then
    Log "WARN: Brennholt toolbar found but Visible=True failed: " & Err.Description
    Err.Clear
    Exit Function
  End If
  ShowBrennholtToolbar = True
End Function

Sub RunBootstrapProbe(app, project)
  Dim probe
  On Error Resume Next
  Set probe = project.VBComponents.Add(1)
  If Err.Number <> 0 Then
    Log "WARN: Could not create a temporary GMS bootstrap probe: " & Err.Number & " " & Err.Description
    Err.Clear
  Else
    probe.Name = "BHInstallerProbe"
    probe.CodeModule.AddFromString "Public Sub BH_INSTALL_PING()" & vbCrLf & "End Sub"
    If Err.Number <> 0 Then
      Log "WARN: Could not prepare bootstrap probe: " & Err.Number & " " & Err.Description
      Err.Clear
    Else
      app.GMSManager.RunMacro project.Name, "BHInstallerProbe.BH_INSTALL_PING"
      If Err.Number <> 0 Then
        Log "WARN: bootstrap RunMacro failed: " & Err.Number & " " & Err.Description
        Err.Clear
      Else
        Log "BOOTSTRAP_RUNMACRO_OK project=" & project.Name
      End If
    End If
  End If
  Log "Bootstrap probe left loaded until fresh-session verification."
End Sub

Sub RemoveBootstrapProbe(project)
  Dim probe
  On Error Resume Next
  Set probe = FindComponent(project, "bhinstallerprobe")
  If probe Is Nothing Then
    Log "WARN: installer probe was not found during cleanup."
    Exit Sub
  End If
  project.VBComponents.Remove probe
  If Err.Number <> 0 Then
    Log "WARN: installer probe cleanup failed: " & Err.Number & " " & Err.Description
    Err.Clear
  Else
    Log "Installer probe removed from persisted GMS."
  End If
End Sub

Sub InstallLegacyToolbar(app)
  Dim bar, macros, captions, i, control
  On Error Resume Next
  Set bar = Nothing
  Set bar = app.FrameWork.CommandBars(TOOLBAR_NAME)
  Err.Clear
  If Not bar Is Nothing Then
    bar.Visible = True
    Err.Clear
    Log "Existing Brennholt toolbar preserved."
    Exit Sub
  End If
  app.CommandBars.Add TOOLBAR_NAME
  app.CommandBars(TOOLBAR_NAME).Visible = True
  Set bar = app.FrameWork.CommandBars(TOOLBAR_NAME)
  If Err.Number <> 0 Or bar Is Nothing Then
    Log "WARN: GMS installed, toolbar creation failed: " & Err.Description
    Err.Clear
    Exit Sub
  End If
  macros = Array("Brennholt.BrennholtX3Bridge.BH_X3_SEND", "Brennholt.BrennholtX3Bridge.BH_X3_IMPORT", _
                 "Brennholt.BrennholtX3Bridge.BH_X3_BRIDGE_STATUS")
  captions = Array("SEND", "IMPORT", "STATUS")
  For i = 0 To 2
    Set control = bar.Controls.AddCustomButton(MACRO_CATEGORY, macros(i))
    control.Caption = captions(i)
    control.Visible = True
    If Err.Number <> 0 Then
      Log "WARN: Could not create macro button " & macros(i) & ": " & Err.Description
      Err.Clear
    End If
  Next
  Log "Legacy toolbar setup attempted; verify SEND / IMPORT / STATUS in Corel."
End Sub

Sub WriteRegistryReceipt(forMajor)
  Dim key
  key = "HKCU\Software\Brennholt\CorelLegacy\" & forMajor & "\" & arch & "\"
  shell.RegWrite key & "AdapterVersion", ADAPTER_VERSION, "REG_SZ"
  shell.RegWrite key & "InstallerRevision", INSTALLER_REVISION, "REG_SZ"
  shell.RegWrite key & "GMSPath", gmsFile, "REG_SZ"
  If xsltPath <> "" Then
    If fso.FileExists(xsltPath) Then shell.RegWrite key & "ToolbarPayload", xsltPath, "REG_SZ"
  End If
End Sub

Sub WriteReceipt(extraLines)
  Dim stream
  Set stream = fso.CreateTextFile(receiptPath, True, True)
  stream.WriteLine "[legacy]"
  stream.WriteLine "gms=" & gmsFile
  stream.WriteLine "major=" & major
  stream.WriteLine "arch=" & arch
  If extraLines <> "" Then stream.Write extraLines
  stream.Close
End Sub

Function VerifyX6Module()
  Dim app, project, found
  VerifyX6Module = False
  On Error Resume Next
  Set app = CreateObject(className)
  If Err.Number <> 0 Then
    Log "WARN: X6 module check could not launch Corel: " & Err.Number & " " & Err.Description
    Err.Clear
    Exit Function
  End If
  app.Visible = True
  app.InitializeVBA
  Err.Clear
  WScript.Sleep 1200
  found = False
  For Each project In app.VBE.VBProjects
    If Err.Number <> 0 Then Exit For
    If StrComp(project.FileName, gmsFile, vbTextCompare) = 0 Then
      If Not FindComponent(project, MODULE_NAME) Is Nothing Then found = True
    End If
  Next
  If Err.Number <> 0 Then
    Log "WARN: X6 module check could not access VBE: " & Err.Number & " " & Err.Description
    Err.Clear
    found = False
  End If
  Log "X6_MODULE_VERIFIED=" & found
  SafeQuit app
  Set app = Nothing
  WaitForX3Exit registeredExe, 15000
  VerifyX6Module = found
End Function

Function VerifyX6Toolbar(withImport)
  Dim app, bar, showError
  VerifyX6Toolbar = False
  On Error Resume Next
  Set app = CreateObject(className)
  If Err.Number <> 0 Then
    Log "WARN: X6 toolbar check could not launch Corel: " & Err.Number & " " & Err.Description
    Err.Clear
    Exit Function
  End If
  app.Visible = True
  app.InitializeVBA
  Err.Clear
  WScript.Sleep 900
  If withImport Then
    app.ImportWorkspace xsltPath
    If Err.Number <> 0 Then
      Log "WARN: X6 ImportWorkspace failed: " & Err.Number & " " & Err.Description
      Err.Clear
      SafeQuit app
      Set app = Nothing
      WaitForX3Exit registeredExe, 15000
      Exit Function
    End If
    Log "X6 workspace imported: " & xsltPath
  End If
  Set bar = Nothing
  Set bar = app.FrameWork.CommandBars(TOOLBAR_NAME)
  Err.Clear
  If Not bar Is Nothing Then
    If bar.Controls.Count >= 3 Then
      bar.Visible = True
      showError = Err.Number
      Err.Clear
      Log "X6_TOOLBAR_CONTROLS=" & bar.Controls.Count & " SHOW_ERR=" & showError
      VerifyX6Toolbar = True
    End If
  End If
  If Not VerifyX6Toolbar Then Log "WARN: X6 toolbar not found or has fewer than three controls."
  Set bar = Nothing
  SafeQuit app
  Set app = Nothing
  WaitForX3Exit registeredExe, 15000
End Function

Function InstallX6Prebuilt(payload)
  Dim owned, backup, toolbar, stamp, extra
  InstallX6Prebuilt = 55
  owned = "0"
  backup = ""
  If Not fso.FileExists(payload) Then
    Log "ERROR: X6 prebuilt GMS payload is missing: " & payload
    Exit Function
  End If
  If fso.GetFile(payload).Size < 100000 Then
    Log "ERROR: X6 prebuilt GMS payload is unexpectedly small."
    Exit Function
  End If
  If fso.FileExists(gmsFile) And VerifyX6Module() Then
    Log "X6 existing working GMS preserved; installer will not own this file."
  Else
    On Error Resume Next
    If fso.FileExists(gmsFile) Then
      stamp = Year(Now) & Right("0" & Month(Now), 2) & Right("0" & Day(Now), 2) & "_" & _
              Right("0" & Hour(Now), 2) & Right("0" & Minute(Now), 2) & Right("0" & Second(Now), 2)
      backup = gmsFile & ".before_brennholt_" & stamp & ".bak"
      fso.CopyFile gmsFile, backup, False
      If Err.Number <> 0 Then
        Log "ERROR: Could not back up the existing X6 GMS: " & Err.Number & " " & Err.Description
        Exit Function
      End If
      Log "BACKUP=" & backup
    End If
    fso.CopyFile payload, gmsFile, True
    If Err.Number <> 0 Then
      Log "ERROR: Could not copy X6 GMS payload: " & Err.Number & " " & Err.Description
      Exit Function
    End If
    On Error GoTo 0
    owned = "1"
    Log "Copied complete X6 GMS payload; size=" & FileSize(gmsFile)
    If Not VerifyX6Module() Then
      On Error Resume Next
      If backup <> "" Then
        fso.CopyFile backup, gmsFile, True
      Else
        fso.DeleteFile gmsFile, True
      End If
      If Err.Number <> 0 Then Log "ERROR: X6 GMS rollback failed: " & Err.Number & " " & Err.Description
      Err.Clear
      Log "ERROR: copied X6 GMS did not expose " & MODULE_NAME & "; restoring previous file."
      InstallX6Prebuilt = 53
      Exit Function
    End If
  End If
  toolbar = False
  If xsltPath <> "" And fso.FileExists(xsltPath) Then
    If VerifyX6Toolbar(True) Then toolbar = VerifyX6Toolbar(False)
    If Not toolbar Then Log "WARN: X6 GMS works, but toolbar persistence was not verified."
  Else
    Log "WARN: X6 workspace payload missing; toolbar not installed."
  End If
  On Error Resume Next
  WriteRegistryReceipt 16
  If Err.Number <> 0 Then Log "WARN: X6 registry receipt: " & Err.Number & " " & Err.Description
  Err.Clear
  extra = "owned=" & owned & vbCrLf & "backup=" & backup & vbCrLf & "toolbar=" & toolbar & vbCrLf
  WriteReceipt extra
  If Err.Number <> 0 Then
    Log "ERROR: X6 installation receipt could not be written: " & Err.Number & " " & Err.Description
    InstallX6Prebuilt = 56
    Exit Function
  End If
  On Error GoTo 0
  Log "SUCCESS: X6 GMS module verified; toolbar persisted=" & toolbar & "; owned=" & owned
  InstallX6Prebuilt = 0
End Function

' 1. Arguments, log and module file.
If args.Count <> 7 And args.Count <> 8 Then
  WScript.Echo "Expected: BAS XSLT major executable architecture receipt.ini X6-prebuilt.gms [log]"
  WScript.Quit 40
End If
basPath = args(0)
xsltPath = args(1)
If Not IsNumeric(args(2)) Then WScript.Quit 40
major = CInt(args(2))
If major < 13 Or major > 16 Then WScript.Quit 40
exePath = args(3)
arch = args(4)
If arch <> "x86" And arch <> "x64" Then WScript.Quit 40
receiptPath = args(5)
x6Payload = args(6)
If args.Count = 8 Then
  logPath = args(7)
Else
  logPath = fso.BuildPath(fso.BuildPath(shell.ExpandEnvironmentStrings("%LOCALAPPDATA%"), "Brennholt"), _
                          "legacy_install_v" & major & ".log")
End If
On Error Resume Next
EnsureFolder fso.GetParentFolderName(logPath)
Err.Clear
On Error GoTo 0
If Not fso.FileExists(basPath) Then
  Log "ERROR: BAS not found: " & basPath
  WScript.Quit 41
End If

' 2. Header.
className = "CorelDRAW.Application." & major
Log String(60, "=")
Log "Brennholt Legacy GMS installer " & ADAPTER_VERSION & " · bootstrap rev " & INSTALLER_REVISION
Log "BAS=" & basPath
Log "TARGET=" & className & " ARCH=" & arch & " EXE=" & exePath
If xsltPath <> "" Then Log "WORKSPACE=" & xsltPath

' 3. The registration must name exactly the requested executable of the requested major.
Dim classId, localServer
On Error Resume Next
classId = shell.RegRead("HKCR\" & className & "\CLSID\")
If Err.Number <> 0 Or Trim(classId) = "" Then
  Log "ERROR: " & className & " is not registered in this script host's registry view."
  WScript.Quit 10
End If
Err.Clear
localServer = shell.RegRead("HKCR\CLSID\" & classId & "\LocalServer32\")
If Err.Number <> 0 Or Trim(localServer) = "" Then
  Log "ERROR: CorelDRAW Legacy LocalServer32 is missing."
  WScript.Quit 42
End If
On Error GoTo 0
registeredExe = ExtractExePath(localServer)
If registeredExe = "" Then
  Log "ERROR: Could not resolve CorelDRAW Legacy EXE from LocalServer32: " & localServer
  WScript.Quit 42
End If
If Not fso.FileExists(registeredExe) Then
  Log "ERROR: Could not resolve CorelDRAW Legacy EXE from LocalServer32: " & localServer
  WScript.Quit 42
End If
Log "X3_EXE=" & registeredExe
If StrComp(fso.GetAbsolutePathName(registeredExe), fso.GetAbsolutePathName(exePath), vbTextCompare) <> 0 Then
  Log "ERROR: COM registration points at another installation. Nothing changed."
  WScript.Quit 42
End If
Dim fileVersion
fileVersion = fso.GetFileVersion(registeredExe)
If InStr(fileVersion, ".") = 0 Then
  Log "ERROR: Executable version does not match requested major."
  WScript.Quit 42
End If
If Left(fileVersion, InStr(fileVersion, ".") - 1) <> CStr(major) Then
  Log "ERROR: Executable version does not match requested major."
  WScript.Quit 42
End If

' 4. Project folder.
Dim machineFolder, userFolder
machineFolder = fso.BuildPath(fso.BuildPath(fso.GetParentFolderName(fso.GetParentFolderName(registeredExe)), "Draw"), "GMS")
userFolder = fso.BuildPath(shell.ExpandEnvironmentStrings("%APPDATA%"), "Corel\CorelDRAW Graphics Suite X" & (major - 10) & "\Draw\GMS")
If major = 13 Then
  gmsFolder = machineFolder
Else
  If fso.FileExists(fso.BuildPath(machineFolder, GMS_NAME)) And fso.FileExists(fso.BuildPath(userFolder, GMS_NAME)) Then
    Log "ERROR: Duplicate Brennholt.gms in machine and user folders; resolve before installing."
    WScript.Quit 43
  End If
  If fso.FileExists(fso.BuildPath(machineFolder, GMS_NAME)) Then
    gmsFolder = machineFolder
  Else
    gmsFolder = userFolder
  End If
End If
EnsureFolder gmsFolder
gmsFile = fso.BuildPath(gmsFolder, GMS_NAME)
Log "GMS_PATH=" & gmsFolder
Log "GMS_FILE=" & gmsFile

' 5. Never while this CorelDRAW runs.
If IsThisX3Running(registeredExe) Then
  Log "DEFER: CorelDRAW Legacy is running. Close it and run Brennholt installer/repair again."
  WScript.Quit 20
End If

' 6. X6 installs a prebuilt project.
If major = 16 Then WScript.Quit InstallX6Prebuilt(x6Payload)

' 7. An empty project is replaced; a real one is backed up and updated in place.
Dim stamp
If fso.FileExists(gmsFile) Then
  On Error Resume Next
  If FileSize(gmsFile) <= EMPTY_PROJECT_BYTES Then
    fso.DeleteFile gmsFile, True
    If Err.Number <> 0 Then
      Log "ERROR: Could not remove stale/empty Brennholt.gms: " & Err.Description
      WScript.Quit 43
    End If
    Log "Removed stale empty Brennholt.gms left by bootstrap rev 0.9.6."
  Else
    stamp = Replace(Replace(Replace(CStr(Now), ":", "-"), "/", "-"), " ", "_")
    fso.CopyFile gmsFile, gmsFile & ".before_legacy_" & stamp, False
    If Err.Number <> 0 Then
      Log "ERROR: Cannot back up existing GMS; nothing updated: " & Err.Description
      WScript.Quit 43
    End If
    Log "Existing non-empty Brennholt.gms found; updating module in place."
  End If
  On Error GoTo 0
End If
If Not fso.FileExists(gmsFile) Then
  fso.CreateTextFile(gmsFile, False).Close
  Log "Created empty Brennholt.gms BEFORE first X3 launch."
End If

' 8. First run: import the module and save the project.
Dim projects, blankAllowed
On Error Resume Next
Set corel = CreateObject(className)
If Err.Number <> 0 Then
  Log "ERROR: Could not launch CorelDRAW Legacy COM server: " & Err.Description
  WScript.Quit 44
End If
corel.Visible = (major > 13)
Err.Clear
corel.InitializeVBA
If Err.Number <> 0 Then Log "WARN: InitializeVBA raised: " & Err.Description
Err.Clear
WScript.Sleep 1800
Set projects = corel.VBE.VBProjects
If Err.Number <> 0 Then
  Log "ERROR: Cannot access X3 VBE/VBProjects: " & Err.Description
  QuitAndExit 45, False
End If
Log "VBE_PROJECTS=" & projects.Count
On Error GoTo 0

' 9. The project: the one saved as Brennholt.gms, or the single blank bootstrap project.
Dim project, chosen, blank, blankCount
blankAllowed = FileSize(gmsFile) >= 0 And FileSize(gmsFile) <= EMPTY_PROJECT_BYTES
Set chosen = Nothing
Set blank = Nothing
blankCount = 0
For Each project In projects
  Log "PROJECT: name=" & project.Name & " file=" & project.FileName
  If StrComp(fso.GetFileName(project.FileName), GMS_NAME, vbTextCompare) = 0 Then
    Set chosen = project
    Log "MATCH: exact Brennholt.gms filename."
    Exit For
  End If
  If blankAllowed And StrComp(Trim(project.Name), "globalmacros", vbTextCompare) = 0 And Trim(project.FileName) = "" Then
    Set blank = project
    blankCount = blankCount + 1
  End If
Next
If chosen Is Nothing Then
  If blankCount = 1 Then
    Set chosen = blank
    Log "MATCH: unique blank GlobalMacros project accepted as Brennholt.gms bootstrap."
  ElseIf blankCount > 1 Then
    Log "ERROR: ambiguous blank GlobalMacros bootstrap candidates: " & blankCount
  End If
End If
If chosen Is Nothing Then
  Log "ERROR: X3 did not expose a usable Brennholt.gms bootstrap project."
  QuitAndExit 46, True
End If
Log "Brennholt.gms bootstrap project selected."

' 10. Replace the module and save.
Dim oldModule, imported
On Error Resume Next
chosen.Name = "Brennholt"
If Err.Number <> 0 Then Log "WARN: Could not rename VBProject: " & Err.Description
Err.Clear
Set oldModule = FindComponent(chosen, MODULE_NAME)
If Not oldModule Is Nothing Then
  chosen.VBComponents.Remove oldModule
  If Err.Number <> 0 Then
    Log "ERROR: Could not remove old " & MODULE_NAME & ": " & Err.Description
    QuitAndExit 47, True
  End If
  Log "Removed previous " & MODULE_NAME & " module."
End If
Set imported = chosen.VBComponents.Import(basPath)
If Err.Number <> 0 Then
  Log "ERROR: BAS import failed: " & Err.Description
  QuitAndExit 48, True
End If
Log "Imported module: " & imported.Name
chosen.SaveAs gmsFile
If Err.Number <> 0 Then
  Log "WARN: VBProject.SaveAs returned: " & Err.Description & " · relying on X3 shutdown save."
Else
  Log "VBProject SaveAs OK."
End If
Err.Clear

' 11. The probe (X4, X5) or the workspace (X3).
If major > 13 Then
  RunBootstrapProbe corel, chosen
  chosen.SaveAs gmsFile
  If Err.Number <> 0 Then
    Log "WARN: post-probe SaveAs returned: " & Err.Number & " " & Err.Description
  Else
    Log "Post-probe SaveAs OK."
  End If
  Err.Clear
ElseIf xsltPath <> "" And fso.FileExists(xsltPath) Then
  corel.ImportWorkspace xsltPath
  If Err.Number <> 0 Then Log "WARN: workspace import failed: " & Err.Description
  Err.Clear
  Log "Workspace imported: " & xsltPath
  Log "Toolbar icons are embedded in workspace XSLT."
  If ShowBrennholtToolbar(corel) Then
    Log "Toolbar visible: Brennholt"
  Else
    Log "WARN: workspace imported, but Brennholt toolbar could not be made visible."
  End If
Else
  Log "Toolbar workspace payload not present yet; macro project installed without toolbar."
End If

' 12. Quit and wait for the save on shutdown.
If major > 13 Then
  Set imported = Nothing
  Set oldModule = Nothing
  Set chosen = Nothing
  Set blank = Nothing
  Set project = Nothing
  Set projects = Nothing
  Log "Released VBE references before Corel shutdown."
End If
On Error GoTo 0
SafeQuit corel
Set corel = Nothing
If Not WaitForX3Exit(registeredExe, 15000) Then
  Log "ERROR: X3 process did not exit after installation save."
  WScript.Quit 49
End If

' 13. The saved project.
If Not fso.FileExists(gmsFile) Then
  Log "ERROR: Brennholt.gms disappeared after X3 shutdown."
  WScript.Quit 50
End If
Log "GMS_SIZE_AFTER_SAVE=" & FileSize(gmsFile)
If FileSize(gmsFile) <= EMPTY_PROJECT_BYTES Then
  Log "ERROR: GMS did not persist after shutdown."
  WScript.Quit 50
End If

' 14. Verification run in a fresh CorelDRAW.
Dim projectOk, moduleOk
projectOk = False
moduleOk = False
On Error Resume Next
Set corel = CreateObject(className)
If Err.Number <> 0 Then
  Log "ERROR: verification X3 launch failed: " & Err.Description
  WScript.Quit 51
End If
corel.Visible = False
corel.InitializeVBA
Err.Clear
Set projects = corel.VBE.VBProjects
If Err.Number <> 0 Then
  Log "ERROR: verification VBE access failed: " & Err.Description
  QuitAndExit 52, True
End If
For Each project In projects
  If StrComp(fso.GetFileName(project.FileName), GMS_NAME, vbTextCompare) = 0 Or _
     StrComp(Trim(project.Name), "brennholt", vbTextCompare) = 0 Then
    projectOk = True
    If Not FindComponent(project, MODULE_NAME) Is Nothing Then
      moduleOk = True
      If major > 13 Then RemoveBootstrapProbe project
      Exit For
    End If
  End If
Next
Err.Clear
Set project = Nothing
Set projects = Nothing
SafeQuit corel
Set corel = Nothing
WaitForX3Exit registeredExe, 15000
On Error GoTo 0

' 15. The result of the verification.
If major > 13 Then
  If Not fso.FileExists(gmsFile) Then
    Log "ERROR: GMS disappeared after probe cleanup."
    WScript.Quit 53
  End If
  Log "GMS_SIZE_AFTER_PROBE_CLEANUP=" & FileSize(gmsFile)
  If FileSize(gmsFile) <= EMPTY_PROJECT_BYTES Then
    Log "ERROR: GMS became empty after probe cleanup."
    WScript.Quit 53
  End If
End If
If Not (projectOk And moduleOk) Then
  Log "ERROR: verification failed. projectOk=" & projectOk & " moduleOk=" & moduleOk
  WScript.Quit 53
End If

' 16. Third run: show the toolbar the workspace brought (errors change nothing).
If xsltPath <> "" And fso.FileExists(xsltPath) Then
  On Error Resume Next
  Set corel = CreateObject(className)
  If Err.Number = 0 Then
    corel.Visible = False
    corel.InitializeVBA
    Err.Clear
    If major > 13 Then InstallLegacyToolbar corel
    Log "Fresh-session: workspace already contains embedded toolbar icons."
    If ShowBrennholtToolbar(corel) Then
      Log "Toolbar visibility verified in fresh X3 session."
    Else
      Log "WARN: toolbar exists but visibility could not be verified in fresh X3 session."
    End If
    SafeQuit corel
    Set corel = Nothing
    WaitForX3Exit registeredExe, 15000
  End If
  Err.Clear
  On Error GoTo 0
End If

' 17. Receipts.
WriteRegistryReceipt major
WriteReceipt ""
Log "SUCCESS: Brennholt.gms + " & MODULE_NAME & " verified."
WScript.Quit 0
