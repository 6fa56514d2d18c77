@echo Preparing %1
