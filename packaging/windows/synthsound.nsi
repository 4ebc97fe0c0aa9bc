; The Windows installer: a per-user install that needs no administrator, into
; %LOCALAPPDATA%\Programs\synthsound, with a Start-menu shortcut and an entry in Settings' list of
; apps that uninstalls it. Built by packaging/windows/make-package, which defines:
;   VERSION       the project's version (0.1)
;   VERSION_QUAD  the same as four numbers (0.1.0.0), for the installer's version resource
;   STAGE         the folder with synthsound.exe, LICENSE.txt and README.txt
;   ICON          the program's icon (synthsound.ico)
;   OUTFILE       the installer to write
; The installer is 64-bit, like the program: it would not run where the program cannot.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel user

!define PROGRAM_NAME "音の合成"
!define PUBLISHER "The synthsound developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\synthsound"
!define SHORTCUT "$SMPROGRAMS\${PROGRAM_NAME}.lnk"

!include MUI2.nsh
!include FileFunc.nsh

Name "${PROGRAM_NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\synthsound"
; A reinstall or an update goes where the last install went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow
; A file that cannot be written (the program still running) offers Retry or Cancel, never a
; half install; a silent install cancels.
AllowSkipFiles off

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=0 "ProductName" "${PROGRAM_NAME}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PROGRAM_NAME} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\synthsound.exe"
; Not the stock text, which asks to close every other program for system files this never touches.
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one for a Windows in any language but these two.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString WelcomeText ${LANG_ENGLISH} "Setup will install ${PROGRAM_NAME} ${VERSION} for you alone, in a folder of your own: no administrator rights are needed.$\r$\n$\r$\nClick Next to continue."
LangString WelcomeText ${LANG_JAPANESE} "${PROGRAM_NAME} ${VERSION} をこのユーザーだけのフォルダーにインストールします。管理者の権限は要りません。$\r$\n$\r$\n「次へ」をクリックして続けてください。"
LangString ShortcutComment ${LANG_ENGLISH} "Make tones from harmonics, hear them and save them as WAV files"
LangString ShortcutComment ${LANG_JAPANESE} "倍音を重ねて音を作り、聞いて WAV ファイルに保存します"

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${STAGE}/synthsound.exe"
  File "${STAGE}/LICENSE.txt"
  File "${STAGE}/README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\synthsound.exe" "" "$INSTDIR\synthsound.exe" 0 \
    SW_SHOWNORMAL "" "$(ShortcutComment)"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PROGRAM_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\synthsound.exe",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as Settings shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Only what the installer put there: a folder the user added files to stays, with those files.
Section Uninstall
  SetShellVarContext current
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\synthsound.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
