@echo off
rem Preview Wobblemere: checks the Wobblemere.ini of the unpacked zip (or a settings file dropped on
rem it), writes the preview page and opens it in the default browser. This file and
rem wobblemere-sim.exe are in the zip's Preview folder; the Wobblemere.ini they preview is one
rem folder up, beside Wobblemere.asi.
setlocal
set "here=%~dp0"
set "sim=%here%wobblemere-sim.exe"
for %%I in ("%here%..") do set "top=%%~fI"
set "ini=%top%\Wobblemere.ini"
if not "%~1"=="" set "ini=%~f1"
set "page=%here%Wobblemere preview.html"

title Wobblemere preview
echo Wobblemere preview
echo.

if not exist "%sim%" goto no_sim
if not exist "%ini%" goto no_ini

echo Checking "%ini%"
"%sim%" --check "%ini%"
rem A file that cannot be read is one of the check's findings (1); 2 is a command the tool refused.
if errorlevel 2 goto cannot_read
if errorlevel 1 echo The preview shows what the game would make of the file as it is.
echo.

rem The folder of the zip may be read-only (a download folder, a program folder): then the page
rem goes to the temporary folder.
set "probe=%here%wobblemere-write-test.tmp"
copy /y nul "%probe%" >nul 2>&1
if not exist "%probe%" set "page=%TEMP%\Wobblemere preview.html"
if exist "%probe%" del "%probe%"

echo Simulating an evening at the saloon with these settings...
rem The check above has already listed any mistakes: the preview's own messages are shown only
rem when it fails.
set "errors=%TEMP%\wobblemere-preview-errors.txt"
"%sim%" --ini "%ini%" --no-plot --timeline none --report "%page%" >nul 2>"%errors%"
if errorlevel 1 goto no_page
if exist "%errors%" del "%errors%"
echo The preview page is "%page%"

rem For automated checks: write the page, open nothing.
if defined WOBBLEMERE_PREVIEW_NO_BROWSER goto done
start "" "%page%"
if errorlevel 1 goto no_browser
goto done

:no_sim
echo wobblemere-sim.exe is not in "%here%"
echo Unpack the whole Wobblemere zip into one folder and start Preview Wobblemere.cmd in its
echo Preview folder.
goto fail

:no_ini
echo There is no settings file at "%ini%"
echo Put your Wobblemere.ini there, beside Wobblemere.asi one folder up from Preview Wobblemere.cmd,
echo or drag a settings file onto Preview Wobblemere.cmd.
goto fail

:cannot_read
echo The settings file could not be read: see the message above.
goto fail

:no_page
if exist "%errors%" type "%errors%"
if exist "%errors%" del "%errors%"
echo No preview page was made: see the message above.
goto fail

:no_browser
echo No web browser opened the page. Open this file in your browser yourself:
echo   "%page%"
pause
exit /b 0

:fail
echo.
pause
exit /b 1

:done
exit /b 0
