/*
 * Carries the whole trigger as one constant VBScript text; what changes per transfer reaches it as
 * command-line arguments, so nothing is pasted into the code. Control runs straight down: the
 * arguments are checked, CorelDRAW is attached, the macro is called, and only then is the result
 * file read, so that it is judged after the import call. Empty units end the script with 0 before
 * that file is looked at. The three functions at the bottom serve the result check alone.
 */
#include "corel/x3_auto_import.hpp"

namespace brennholt::corel {

// An error stays in Err while On Error Resume Next is active, so each Err.Clear keeps an old
// failure from being taken for the next call's; one from InitializeVBA is dropped for that reason.
// The macro is tried with "AUTO" as plain text, then inside an array, then under the name that
// takes no argument, each step only after the one before raised an error. The transfer id is
// escaped before matching, so "a.b" becomes "a\.b" and cannot match "axb". A failure while setting
// the unit still exits with 0.
const std::string_view kX3TriggerScript = R"VBS(' Brennholt X3 auto-import: runs the silent import of the Brennholt macro in the running
' CorelDRAW X3-X6 and, when display units are asked, sets them after the import reported
' success for exactly this transfer.
' Arguments: major, process id, executable [, output units, transfer id, result file]
' Exit codes: 0 done, 12 CorelDRAW unreachable, 30 no macro call ran,
'             31 units asked but no matching successful result, 40 wrong arguments.
Option Explicit

Dim args, major, processId, executable, units, transferId, resultFile
Set args = WScript.Arguments
If args.Count <> 3 And args.Count <> 6 Then WScript.Quit 40
units = ""
If args.Count = 6 Then
  units = args(3)
  transferId = args(4)
  resultFile = args(5)
  If units <> "" And units <> "mm" And units <> "in" Then WScript.Quit 40
End If

On Error Resume Next
major = CInt(args(0))
processId = CLng(args(1))
If Err.Number <> 0 Then WScript.Quit 40
On Error GoTo 0
executable = args(2)
If major < 13 Or major > 16 Or processId <= 0 Or executable = "" Then WScript.Quit 40

' The command has matched process id, path and major already: a 32-bit script host may not
' see them, so the script attaches by the automation class of that major alone.
Dim app, attachNumber, attachText
Set app = Nothing
On Error Resume Next
Set app = GetObject(, "CorelDRAW.Application." & major)
If Err.Number <> 0 Or app Is Nothing Then
  Err.Clear
  Set app = CreateObject("CorelDRAW.Application." & major)
End If
attachNumber = Err.Number
attachText = Err.Description
On Error GoTo 0
If attachNumber <> 0 Or app Is Nothing Then
  WScript.Echo "Could not attach to CorelDRAW: " & attachNumber & " " & attachText
  WScript.Quit 12
End If

On Error Resume Next
app.InitializeVBA
Err.Clear

Dim kept
app.GMSManager.RunMacro "Brennholt", "BrennholtX3Bridge.BH_X3_IMPORT_AUTO", "AUTO"
If Err.Number <> 0 Then
  kept = Err.Number & " " & Err.Description
  Err.Clear
  app.GMSManager.RunMacro "Brennholt", "BrennholtX3Bridge.BH_X3_IMPORT_AUTO", Array("AUTO")
  If Err.Number <> 0 Then
    kept = kept & " | array: " & Err.Number & " " & Err.Description
    Err.Clear
    app.GMSManager.RunMacro "Brennholt", "BrennholtX3Bridge.BH_X3_IMPORT"
    If Err.Number <> 0 Then
      WScript.Echo "GMS RunMacro failed: " & kept & " | fallback: " & Err.Number & " " & Err.Description
      WScript.Quit 30
    End If
  End If
End If
On Error GoTo 0

If units = "" Then WScript.Quit 0

Dim files, resultText
Set files = CreateObject("Scripting.FileSystemObject")
If Not files.FileExists(resultFile) Then WScript.Quit 31
resultText = ReadUtf8(resultFile)
If IsNull(resultText) Then WScript.Quit 31
If Not Found(resultText, """transferId""\s*:\s*""" & RegexQuoted(transferId) & """") Then WScript.Quit 31
If Not Found(resultText, """ok""\s*:\s*true") Then WScript.Quit 31

On Error Resume Next
If units = "in" Then
  app.ActiveDocument.Unit = 1
Else
  app.ActiveDocument.Unit = 3
End If
WScript.Quit 0

Function ReadUtf8(path)
  Dim stream
  ReadUtf8 = Null
  On Error Resume Next
  Set stream = CreateObject("ADODB.Stream")
  stream.Type = 2
  stream.Charset = "utf-8"
  stream.Open
  stream.LoadFromFile path
  If Err.Number = 0 Then ReadUtf8 = stream.ReadText(-1)
  stream.Close
End Function

Function Found(text, pattern)
  Dim expression
  Set expression = New RegExp
  expression.Pattern = pattern
  expression.IgnoreCase = False
  Found = expression.Test(text)
End Function

Function RegexQuoted(text)
  Dim i, c, quoted
  quoted = ""
  For i = 1 To Len(text)
    c = Mid(text, i, 1)
    If InStr("\^$.|?*+()[]{}", c) > 0 Then quoted = quoted & "\"
    quoted = quoted & c
  Next
  RegexQuoted = quoted
End Function
)VBS";

}  // namespace brennholt::corel
